[playlist]
File1=../music/a.mp3
Title1=A
File2=http://radio.example/live
NumberOfEntries=2
Version=2
