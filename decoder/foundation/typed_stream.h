// Typed reads and writes of byte streams, each in an explicit byte order.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

#include "decoder/foundation/byte_order.h"
#include "decoder/foundation/loadable.h"

namespace Orvex {

// A write that leaves the stream failed or bad throws IOException().
void write_uint8(std::ostream& stream, std::uint8_t value, std::int32_t byte_order);
void write_uint16(std::ostream& stream, std::uint16_t value, std::int32_t byte_order);
void write_uint32(std::ostream& stream, std::uint32_t value, std::int32_t byte_order);
void write_double(std::ostream& stream, double value, std::int32_t byte_order);

// A read that fails or comes short throws IOException(name, KIND_READ) when a
// non-empty name of the file being read is given, and IOException() otherwise;
// out is then left unchanged.
void read_uint8(std::istream& stream, std::uint8_t& out, std::int32_t byte_order,
                const char* name = nullptr);
void read_int8(std::istream& stream, std::int8_t& out, std::int32_t byte_order,
               const char* name = nullptr);
void read_uint16(std::istream& stream, std::uint16_t& out, std::int32_t byte_order,
                 const char* name = nullptr);
void read_int16(std::istream& stream, std::int16_t& out, std::int32_t byte_order,
                const char* name = nullptr);
void read_uint32(std::istream& stream, std::uint32_t& out, std::int32_t byte_order,
                 const char* name = nullptr);
void read_int32(std::istream& stream, std::int32_t& out, std::int32_t byte_order,
                const char* name = nullptr);
void read_float(std::istream& stream, float& out, std::int32_t byte_order,
                const char* name = nullptr);
void read_double(std::istream& stream, double& out, std::int32_t byte_order,
                 const char* name = nullptr);

// Lets object load itself.
void read_object(std::istream& stream, Loadable& object, std::int32_t byte_order);

}  // namespace Orvex
