// The program's entry point: the platform's start-up reads the command line, maps the drives
// and starts the desktop, then runs the application object.
#include "platform/afx/afxwin.h"
#include "platform/startup/startup.h"

int main(int argc, char** argv) { return startup::run(argc, argv, AfxWinMain); }
