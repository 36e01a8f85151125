// Helpers shared by the readers of stage tables: numbers loaded from tag data
// that has already been converted to host order, at any alignment.
#pragma once
#include <cstdint>

uint32_t IccLoadU32(const uint8_t* at);
uint16_t IccLoadU16(const uint8_t* at);
