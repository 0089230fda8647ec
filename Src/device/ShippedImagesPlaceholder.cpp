// Until the firmware generator writes the images: none carried.
#include "FirmwareImage.h"

const std::vector<FirmwareImage>& ShippedFirmwareImages() {
    static const std::vector<FirmwareImage> none;
    return none;
}
