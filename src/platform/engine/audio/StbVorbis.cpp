// The stb_vorbis decoder itself (Debian's libstb-dev), built here once for desktop and web. It is
// third-party code: CMake builds this file without the project's warnings.
#define STB_VORBIS_NO_STDIO
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
