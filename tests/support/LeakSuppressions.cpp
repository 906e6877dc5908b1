// The test program's leak checker settings (see the header).
#include "app/cli/LeakSuppressions.h"
