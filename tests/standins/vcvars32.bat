@rem The compiler environment of Visual C++ for 32-bit libraries, as the
@rem tests have it: the stand-in cl and link beside this file come first on
@rem PATH, compiling for x86.
@set "PATH=%~dp0;%PATH%"
@set "STANDIN_CL_MACHINE=x86"
