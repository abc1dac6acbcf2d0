// The stb_vorbis decoder itself (Debian's libstb-dev), built here once for desktop and web. It is
// third-party code: CMake builds this file without the project's warnings.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
// Plain float-to-int conversion of samples: the default trick overflows a signed int on the
// out-of-range samples that a bent file decodes to.
#define STB_VORBIS_NO_FAST_SCALED_FLOAT
#include <stb/stb_vorbis.h>
