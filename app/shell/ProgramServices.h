// Every hook and registration that the lower layers declare, installed as
// the program installs them at start-up (the platform services and the
// non-interactive hooks aside), so that a test can stand up the same program.
#pragma once

void InstallProgramServices();
