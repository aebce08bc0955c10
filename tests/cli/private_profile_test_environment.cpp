// Every test of this program runs with a profile of its own (support/private_profile.h).

#include "support/private_profile.h"

TARN_USE_PRIVATE_PROFILE()
