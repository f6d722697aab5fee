#pragma once

#include "app/services/AppServices.h"

// The services of the subsystems present in this build, wired to their real classes.
AppServices makeAppServices();
