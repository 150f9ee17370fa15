@rem Tarnwick demo: this stands where Visual C++ 6 keeps VCVARS32.bat, which
@rem setup names in Autoexec.bat. The QVMs are built by the game's own toolchain,
@rem lcc and q3asm, which the demo does not include.
@set MSVCDir=C:\Program Files\Microsoft Visual Studio\VC98
