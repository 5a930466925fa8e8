// Processors without a packer of their own use the portable one.

#include "platform/screen/pixel_packing_row.h"

namespace platform {

PackRowFunction FastestPackRow() { return PackRowPortable; }

}  // namespace platform
