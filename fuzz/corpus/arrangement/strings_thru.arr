[velmora arrange file]
"Strings, soft"
[INST ELSE],THRU
[INST],1:41,2.5:10.5,0:5,3:300
[OPTION],bs 0,PIT=0,EXP=1
