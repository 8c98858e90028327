// sporavel [FILE.SSN]: the desktop program.
#include "ui/shell/application.h"

int main(int argc, char** argv) { return sporavel::desktop::runApplication(argc, argv); }
