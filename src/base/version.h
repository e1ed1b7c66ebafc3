// The compiler's internal version, written into the banner, every compiled file and the settings area.
#pragma once

constexpr int INTERNAL_VERSION = 12462;
