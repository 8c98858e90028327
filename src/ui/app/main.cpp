// sporavel [FILE.SSN]: the desktop program.
#include "ui/app/application.h"

int main(int argc, char** argv) { return sporavel::desktop::runApplication(argc, argv); }
