// The status codes that the library raises, each named once after its catalogue text.
#pragma once

#include "decoder/foundation/status.h"

namespace Orvex {

// Every name is taken from the words of the text that status_message() gives for
// its code, so that a raise site reads as the message it produces. Codes with
// placeholders are raised through throw_status(code, args).

inline constexpr StatusCode kOutOfMemory = 0x01000002;
inline constexpr StatusCode kNullPointerException = 0x01000003;
inline constexpr StatusCode kProgramInterruptEncountered = 0x01000005;
inline constexpr StatusCode kUnknownColorspace = 0x01000007;
inline constexpr StatusCode kNewerMrSIDImageThanSDKSupports = 0x01000008;
inline constexpr StatusCode kNotABonafideMrSIDImage = 0x01000009;
inline constexpr StatusCode kMarkerProblemEncountered = 0x0100000a;
inline constexpr StatusCode kUnexpectedMarkerByte = 0x0100000b;
inline constexpr StatusCode kUnexpectedEof = 0x0100000c;
inline constexpr StatusCode kErrorDecompressingMrSIDFile = 0x0100000d;
inline constexpr StatusCode kColorSpaceUnknownNotEnoughInformation = 0x0100000e;
inline constexpr StatusCode kDthError1 = 0x01000013;
inline constexpr StatusCode kBogusImageSupport = 0x01000019;
inline constexpr StatusCode kScaleGreaterThanNlev = 0x0100001a;
inline constexpr StatusCode kSubbandCopyError1 = 0x0100001b;
inline constexpr StatusCode kSubbandCopyError2 = 0x0100001c;
inline constexpr StatusCode kUnknownDataOrganization = 0x0100001d;
inline constexpr StatusCode kMerge2Error1 = 0x0100001e;
inline constexpr StatusCode kMerge2Error2 = 0x0100001f;
inline constexpr StatusCode kMerge2Error3 = 0x01000020;
inline constexpr StatusCode kMerge2Error4 = 0x01000021;
inline constexpr StatusCode kMerge2Error5 = 0x01000022;
inline constexpr StatusCode kSubbandIntersectError1 = 0x01000025;
inline constexpr StatusCode kSubbandIntersectError2 = 0x01000026;
inline constexpr StatusCode kSubbandDifferenceError1 = 0x01000028;
inline constexpr StatusCode kSubbandDifferenceError3 = 0x0100002a;
inline constexpr StatusCode kSubbandDifferenceError4 = 0x0100002b;
inline constexpr StatusCode kSubbandDifferenceError5 = 0x0100002c;
inline constexpr StatusCode kScaleLessThan0OrGreaterThanNlev = 0x0100002d;
// The five kind texts of IOException, in the order of its kinds from KIND_READ.
inline constexpr StatusCode kCannotReadFile = 0x010000cb;
inline constexpr StatusCode kCannotWriteFile = 0x010000cc;
inline constexpr StatusCode kCannotOpenFile = 0x010000cd;
inline constexpr StatusCode kCannotCloseFile = 0x010000ce;
inline constexpr StatusCode kCannotFindFile = 0x010000cf;
inline constexpr StatusCode kInvalidDataFormat = 0x010000d0;
inline constexpr StatusCode kUnsupportedVersion = 0x010000d1;
inline constexpr StatusCode kIOProblemHasOccurred = 0x010000d2;
// "%s to %s": the source and the destination colour space.
inline constexpr StatusCode kCannotFindTransformer = 0x010000d8;
// "%s": the path of the file.
inline constexpr StatusCode kErrorReadingMetadataOffset = 0x0100013c;
inline constexpr StatusCode kErrorReadingMetadata = 0x0100013d;
inline constexpr StatusCode kArray2DCtor1Error = 0x01000145;
inline constexpr StatusCode kArray2DCtor2Error = 0x01000146;
inline constexpr StatusCode kArray2DCtor3Error = 0x01000147;
inline constexpr StatusCode kArray2DSetBandError = 0x01000148;
inline constexpr StatusCode kArray2DCreateIntArrayError = 0x0100014c;
inline constexpr StatusCode kArray2DCreateFloatArrayError = 0x0100014d;
inline constexpr StatusCode kArray2DInsertError1 = 0x0100014e;
inline constexpr StatusCode kArray2DInsertError2 = 0x0100014f;
// "%s": a description of the bad argument.
inline constexpr StatusCode kInvalidArgumentPassedToFunction = 0x01000156;

}  // namespace Orvex
