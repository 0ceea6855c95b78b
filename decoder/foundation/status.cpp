// The status catalogue: the message text of every status code.
#include "decoder/foundation/status.h"

#include <array>
#include <cstddef>
#include <span>

namespace Orvex {
namespace {

// Table 1: the codec's own texts, indexed by code & 0xFFFF. Entries left null
// have no text.
// clang-format off
constexpr const char* kTable1[] = {
    "Success",  // 0x01000000
    "Failure",  // 0x01000001
    "Out of memory",  // 0x01000002
    "Null pointer exception",  // 0x01000003
    "Invalid argument passed to function",  // 0x01000004
    "Program interrupt encountered",  // 0x01000005
    "Invalid protocol",  // 0x01000006
    "Unknown colorspace",  // 0x01000007
    "Error: this is a newer MrSID image than this decompression SDK supports. \nPlease contact Orvex (www.example.com) for an update.",  // 0x01000008
    "Error: stream does not contain a bonafide MrSID image.",  // 0x01000009
    "Marker problem encountered.  Possible file corruption.",  // 0x0100000a
    "Unexpected marker byte encountered during decompression.  Possible file corruption.",  // 0x0100000b
    "Unexpected EOF encountered during decompression. Possible file corruption.",  // 0x0100000c
    "Error decompressing MrSID file. Possible file corruption.",  // 0x0100000d
    "The Color Space is unknown, and not enough information is available to continue with this image",  // 0x0100000e
    "Error. Bogus support supplied to MrSIDNavigator constructor.",  // 0x0100000f
    "Error 1 in sqe.",  // 0x01000010
    "Error reading SQ descriptor.",  // 0x01000011
    "Marker byte problem in SQ constructor.",  // 0x01000012
    "Error 1 in dth.",  // 0x01000013
    "Error 1 writing SQ descriptor.",  // 0x01000014
    "Error 2 writing SQ descriptor.",  // 0x01000015
    "Error 3 writing SQ descriptor.",  // 0x01000016
    "Error 4 writing SQ descriptor.",  // 0x01000017
    "Internal error in Subband ctor.",  // 0x01000018
    "Error: bogus image support specified.",  // 0x01000019
    "Error: incompatible scale parameter input for image synthesis.\n scale is greater than the nlev\n",  // 0x0100001a
    "Error 1 in Subband::copy().",  // 0x0100001b
    "Error 2 in Subband::copy().",  // 0x0100001c
    "Unknown data organization encountered during subband synthesis.",  // 0x0100001d
    "Error 1 in subroutine merge2.",  // 0x0100001e
    "Error 2 in subroutine merge2.",  // 0x0100001f
    "Error 3 in subroutine merge2.",  // 0x01000020
    "Error 4 in subroutine merge2.",  // 0x01000021
    "Error 5 in subroutine merge2.",  // 0x01000022
    "Error 1 in Subband::extract()",  // 0x01000023
    "Incompatible byte-count.",  // 0x01000024
    "Error 1 in Subband::intersect().",  // 0x01000025
    "Error 2 in Subband::intersect().",  // 0x01000026
    "Error 3 in Subband::intersect().",  // 0x01000027
    "Error 1 in Subband::difference().",  // 0x01000028
    "Error 2 in Subband::difference().",  // 0x01000029
    "Error 3 in Subband::difference().",  // 0x0100002a
    "Error 4 in Subband::difference().",  // 0x0100002b
    "Error 5 in Subband::difference().",  // 0x0100002c
    "Error: incompatible scale parameter input for image synthesis.\n scale is less than 0 or greater than nlev\n",  // 0x0100002d
    "Internal error in Subband::add.",  // 0x0100002e
    nullptr,  // 0x0100002f
    nullptr,  // 0x01000030
    nullptr,  // 0x01000031
    nullptr,  // 0x01000032
    nullptr,  // 0x01000033
    nullptr,  // 0x01000034
    nullptr,  // 0x01000035
    nullptr,  // 0x01000036
    nullptr,  // 0x01000037
    nullptr,  // 0x01000038
    nullptr,  // 0x01000039
    nullptr,  // 0x0100003a
    nullptr,  // 0x0100003b
    nullptr,  // 0x0100003c
    nullptr,  // 0x0100003d
    nullptr,  // 0x0100003e
    "Unknown colorspace in JPEG image",  // 0x0100003f
    "Error creating metadata.",  // 0x01000040
    "Error initializing metadata.",  // 0x01000041
    "Bogus data type encountered in BBBImage ctor.",  // 0x01000042
    "Error: this program only processes BBB images with a word length of 1 or 2.",  // 0x01000043
    nullptr,  // 0x01000044
    "Unknown layout specification found.",  // 0x01000045
    "Error: missing required specification NBANDS in BIL/BIP/BSQ header.",  // 0x01000046
    "Error: missing required specification NROWS in BIL/BIP/BSQ header.",  // 0x01000047
    "Error: missing required specification NCOLS in BIL/BIP/BSQ header.",  // 0x01000048
    "Error: unknown band structure encountered in subroutine BBBImage::extract.",  // 0x01000049
    "Incompatible XDIM parameters in BBB world files.",  // 0x0100004a
    "Incompatible YDIM parameters in BBB world files.",  // 0x0100004b
    "Error. Cannot process DICOM images that are not 16 bits-per-sample.",  // 0x0100004c
    "Error. Bogus pixel representation encountered in DICOM image.",  // 0x0100004d
    "Internal error in DICOMImage::extract.",  // 0x0100004e
    "Internal error in DOQImage::DOQImage().",  // 0x0100004f
    "Sorry. The Old Hawaii datum is not tabulated by the EPSG.",  // 0x01000050
    "Sorry. The Puerto Rico datum is not tabulated by the EPSG.",  // 0x01000051
    "Error: uknown datum encountered in DOQ header.",  // 0x01000052
    "Error: unknown unit parameter encountered while parsing DOQ header.",  // 0x01000053
    "Unexpected EOF found while parsing DOQ header.",  // 0x01000054
    "Read error encountered while parsing DOQ header.",  // 0x01000055
    "Error. Unsupported horizontal coordinate system encountered.",  // 0x01000056
    "Sorry, this software does not support the NAD27 SPCS Louisiana Offshore coordinate zone.",  // 0x01000057
    "Sorry, this software does not support the NAD27 SPCS Michigan East coordinate zone.",  // 0x01000058
    "Sorry, this software does not support the NAD27 SPCS Michigan Central coordinate zone.",  // 0x01000059
    "Sorry, this software does not support the NAD27 SPCS Michigan West coordinate zone.",  // 0x0100005a
    "Error: unsupported datum encountered with SPCS coordinate system.",  // 0x0100005b
    "Memory allocation error.",  // 0x0100005c
    "Sorry, this software does not support Geographic coordinates.",  // 0x0100005d
    "IDB Error: Incompatible subdirectory depth.",  // 0x0100005e
    "IDB Error: All of the .lan images do not have the same dimensions.",  // 0x0100005f
    "Exponent error in subroutine ipow.",  // 0x01000060
    "Error: unknown data type in Image::extract( int section_support[2][2] ).",  // 0x01000061
    "Error: floating point extraction not supported for input file type.",  // 0x01000062
    "Error: unsigned short extraction not supported for input file type.",  // 0x01000063
    "Error writing metadata.",  // 0x01000064
    "xcoord function not defined for this image class.",  // 0x01000065
    "ycoord function not defined for this image class.",  // 0x01000066
    "xscale function not defined for this image class.",  // 0x01000067
    "yscale function not defined for this image class.",  // 0x01000068
    "Error: mosaic images have different data types.",  // 0x01000069
    "Error: can't mosaic TIF images.",  // 0x0100006a
    "Error: can't mosaic Sun raster file images.",  // 0x0100006b
    "Error in JPEG libraries",  // 0x0100006c
    "Invalid LAN image header encountered.",  // 0x0100006d
    "Error: 2 banded LAN images are not supported.",  // 0x0100006e
    "Error: this program can only read 8 bit-per-sample LAN images.",  // 0x0100006f
    "Internal error in PixelData::convert2float().",  // 0x01000070
    "Internal error in PixelData::convert2uc().",  // 0x01000071
    "Error: unsupported band structure in PixelData::yiq.",  // 0x01000072
    "Error: yiqk transform requires 4 bands::yiqk.",  // 0x01000073
    "Error: unsupported band structure in PixelData::yiqk.",  // 0x01000074
    "Error: invalid RFI Image.",  // 0x01000075
    "void RFIImage::extract( int section_support[2][2], unsigned char *pixels ) not supported.",  // 0x01000076
    "Invalid Sun rasterfile header encountered.",  // 0x01000077
    "This program can't read byte encoded Sun rasterfiles.",  // 0x01000078
    "This program can't read byte TIFF format Sun rasterfiles.",  // 0x01000079
    "This program can't read byte IFF format Sun rasterfiles.",  // 0x0100007a
    "This program can't read byte experimental format Sun rasterfiles.",  // 0x0100007b
    "Unknown Sun raster file color map type found.",  // 0x0100007c
    "This program can't read raw Sun raster file color maps.",  // 0x0100007d
    "This program doesn't understand Sun raster files with a color map and a depth that is not equal to 8.",  // 0x0100007e
    "This program doesn't understand Sun raster files with a color map length that is not divisible by 3.",  // 0x0100007f
    "Unknown band structure encountered in SunRastImage.",  // 0x01000080
    "Error: this program can only read 1, 8 and 16 bit-per-sample TIFF images.",  // 0x01000081
    "Error: this program can only read 1 and 3 sample-per-pixel TIFF images (or 4 samples-per-pixel if separated CMYK).",  // 0x01000082
    "Error: unknown datatype passed to tifftype().",  // 0x01000083
    "Failed to add TYPE_BYTE tag in ICC::Profile image",  // 0x01000084
    "Error: this program doesn't support 16-bit-per-sample TIFF images that have more than one sample-per-pixel.",  // 0x01000085
    "Error: TIFF-to-Sun Raster conversion only supports 8-bit-sample imagery.",  // 0x01000086
    "Error: this program cannot convert color palette TIFF images to Sun Raster format.",  // 0x01000087
    "Error: unsupported phometricity in TIFF-to-Sun Raster image conversion.",  // 0x01000088
    "Error initializing TIFF Image.",  // 0x01000089
    "Failed to add TYPE_BYTE tag in GeoTiff image",  // 0x0100008a
    "Failed to add TYPE_SHORT tag in GeoTiff image",  // 0x0100008b
    "Failed to add TYPE_LONG tag in GeoTiff image.",  // 0x0100008c
    "Failed to add TYPE_ASCII tag in GeoTiff image.",  // 0x0100008d
    "Failed to add TYPE_DOUBLE tag in GeoTiff image.",  // 0x0100008e
    "Error: unknown datatype passed to tifftype2libgeotifftype().",  // 0x0100008f
    "Error: Incorrect data type encountered for GeoTIFF key directory",  // 0x01000090
    "Error: Incorrect value count in GeoTIFF key directory.",  // 0x01000091
    "Error: unknown datatype passed to type_size().",  // 0x01000092
    "Error: missing GeoTIFF directory-specified TIFF field.",  // 0x01000093
    "Incompatible x scale parameters in TIFW world files.",  // 0x01000094
    "Incompatible y scale parameters in TIFW world files.",  // 0x01000095
    "Non-zero rotation parameter encountered in TIFW file.",  // 0x01000096
    "Unexpected band structure encountered in subroutine ImageFile::uninterleave32.",  // 0x01000097
    "Incompatible band structure encountered in ImageFile::extract_raw().",  // 0x01000098
    "Error: unknown band order encountered in subroutine extract_rgb.",  // 0x01000099
    "Unknown Sun rasterfile type found.",  // 0x0100009a
    "Error: image too small for given nlev.",  // 0x0100009b
    "Error: block size too small for given nlev.",  // 0x0100009c
    "Error encountered in write_marker.",  // 0x0100009d
    "Program interrupt encountered.",  // 0x0100009e
    "nrec < 0 in convert.",  // 0x0100009f
    "Error encountered in GenHTDesc2.",  // 0x010000a0
    "Error encountered in record_hblk_offset.",  // 0x010000a1
    "Error encountered in GenCode2.",  // 0x010000a2
    "Error encountered in write_hblk_header.",  // 0x010000a3
    "Error encountered in record_rec_offset.",  // 0x010000a4
    "Error encountered in encode_block2.",  // 0x010000a5
    "File offset error in subroutine decode_indices.",  // 0x010000a6
    "Error encountered in ReadHTDesc.",  // 0x010000a7
    "Error encountered in read_float.",  // 0x010000a8
    "Error encountered in expand_data.",  // 0x010000a9
    "Incorrect number of symbols decoded.",  // 0x010000aa
    "Error encountered in write_SOI.",  // 0x010000ab
    "Error encountered in write_version.",  // 0x010000ac
    "Error encountered in write_int.",  // 0x010000ad
    "Seek error in subroutine record_offset.",  // 0x010000ae
    "Error encountered in subroutine set_dump_list.",  // 0x010000af
    "Error encountered in subroutine set_arch_node.",  // 0x010000b0
    "Error encountered in subroutine assemble.",  // 0x010000b1
    "Error encountered in subroutine output2disk.",  // 0x010000b2
    "Write error. Check that temporary directory is not full.",  // 0x010000b3
    "Internal error in node_split.",  // 0x010000b4
    "Error creating temporary file.",  // 0x010000b5
    "Error finding macintosh volume info",  // 0x010000b6
    "Error finding macintosh working directory info",  // 0x010000b7
    "Error: specified value for nlev must be <= 9.",  // 0x010000b8
    "Error: max icon size must be >= 32",  // 0x010000b9
    nullptr,  // 0x010000ba
    "Error renaming file in hit-target.",  // 0x010000bb
    "File open error in output_icon.",  // 0x010000bc
    "Write error in output_icon.",  // 0x010000bd
    "Error encountered in sq_inv.",  // 0x010000be
    "Error encountered in subband_map_init.",  // 0x010000bf
    "Error encountered in write_eof.",  // 0x010000c0
    "Error encountered in subroutine split.",  // 0x010000c1
    "Error encountered in subroutine correct.",  // 0x010000c2
    "Internal error in tree_gen.",  // 0x010000c3
    "Internal error in subroutine subband_split.",  // 0x010000c4
    "%s thrown!",  // 0x010000c5
    "%s thrown! last_err = %d",  // 0x010000c6
    "Unimplemented Method",  // 0x010000c7
    "Unimplemented Method: %s",  // 0x010000c8
    nullptr,  // 0x010000c9
    "Unimplemented Method - file:%s line:%d",  // 0x010000ca
    "Cannot read file",  // 0x010000cb
    "Cannot write file",  // 0x010000cc
    "Cannot open file",  // 0x010000cd
    "Cannot close file",  // 0x010000ce
    "Cannot find file",  // 0x010000cf
    "Invalid data format.",  // 0x010000d0
    "Unsupported version.",  // 0x010000d1
    "An I/O problem has occurred.",  // 0x010000d2
    "Error opening file ",  // 0x010000d3
    "Error# %d resolving file specification%s.",  // 0x010000d4
    "Length of file name \"%s\"  exceeds mac limits.",  // 0x010000d5
    "Error deleting file %s.",  // 0x010000d6
    "Macintosh error # %d deleting file %s\n",  // 0x010000d7
    "Cannot find transformer for %s to %s",  // 0x010000d8
    "The cstring \"%s\" is too long to convert to pstring.",  // 0x010000d9
    "Error 1 in subroutine s_init.\n",  // 0x010000da
    "Error 1 in subroutine conv_ds.\n",  // 0x010000db
    "Error 2 in subroutine conv_ds.\n",  // 0x010000dc
    "Write error in subroutine write_SOI.\n",  // 0x010000dd
    "Write error in subroutine write_version.\n",  // 0x010000de
    "Error 1 in subroutine zero_overlap.\n",  // 0x010000df
    "Error 1 in subroutine assemble.\n",  // 0x010000e0
    "Error 1 in subroutine purge_border.\n",  // 0x010000e1
    "Error 2 in subroutine purge_border.\n",  // 0x010000e2
    "Error 3 in subroutine purge_border.\n",  // 0x010000e3
    "Error 1 in subroutine copy_data_to_borders.\n",  // 0x010000e4
    "Read error in subroutine fread2.\n",  // 0x010000e5
    "Write error in subroutine fwrite2.\n",  // 0x010000e6
    "Error opening %s for write. Check to see that the target drive is not full or write protected.",  // 0x010000e7
    "Error: specified temporary directory \"%s\" is not accessible or does not exist.",  // 0x010000e8
    "Error creating temporary file in directory %s.",  // 0x010000e9
    "Seek error in subroutine record_offset.\n",  // 0x010000ea
    "Marker byte problem in expand_data.\n",  // 0x010000eb
    "Unexpected EOF.\n",  // 0x010000ec
    "Seek error.\n",  // 0x010000ed
    "Marker byte problem in ReadHtDesc.\n",  // 0x010000ee
    "Read error.\n",  // 0x010000ef
    "File size: %ld\n",  // 0x010000f0
    "Write error 1 in compress_data",  // 0x010000f1
    "Write error 2 in compress_data",  // 0x010000f2
    "Write error 3 in compress_data",  // 0x010000f3
    "Write error 4 in compress_data",  // 0x010000f4
    "Write error in subroutine WriteHTDesc.\n",  // 0x010000f5
    "Write error 5 in compress_data",  // 0x010000f6
    "Write error 6 in compress_data",  // 0x010000f7
    "Write error 7 in compress_data",  // 0x010000f8
    "Write error 8 in compress_data",  // 0x010000f9
    "Error in set_overlap.\n",  // 0x010000fa
    "Error in function ipow.\n",  // 0x010000fb
    "Write error in write_marker.\n",  // 0x010000fc
    "\nA failure to write the correct data has occured",  // 0x010000fd
    "Warning: required TIFF tag ImageWidth not found.\n",  // 0x010000fe
    "Warning: required TIFF tag ImageLength not found.\n",  // 0x010000ff
    "Warning: required TIFF tag Compression not found.\n",  // 0x01000100
    nullptr,  // 0x01000101
    "Warning: required TIFF tag PhotometricInterpretation not found.\n",  // 0x01000102
    "Warning: required TIFF tag RowsPerStrip not found.\n",  // 0x01000103
    "Error: the file %s is a non-supported planar configuration type of %u.\nPlease convert image to Baseline TIFF and recompress.",  // 0x01000104
    "Error: cannot process %d band TIFF images.",  // 0x01000105
    "Error opening file %s for %s.",  // 0x01000106
    "Error reading file %s.",  // 0x01000107
    "Error writing file %s. Perhaps you are out of disk space.",  // 0x01000108
    "File incompatibility: files %s and %s have a different number of spectral bands.",  // 0x01000109
    "Error opening TIFF file %s for read.",  // 0x0100010a
    "Error: this program does not support %d-band tiled TIFF files.",  // 0x0100010b
    "Type TYPE_RATIONAL (%d) not implemented yet!!\n",  // 0x0100010c
    "Type TYPE_LONG (%d) not implemented yet!!\n",  // 0x0100010d
    "Type TYPE_SBYTE (%d) not implemented yet!!\n",  // 0x0100010e
    "Type TYPE_SSHORT (%d) not implemented yet!!\n",  // 0x0100010f
    "Type TYPE_SLONG (%d) not implemented yet!!\n",  // 0x01000110
    "Type TYPE_UNKNOWN (%d) not implemented yet!!\n",  // 0x01000111
    "Unknown type %d\n",  // 0x01000112
    "Error: can't find GeoTIFF Pixel Scale in %s.",  // 0x01000113
    "Error: can't find GeoTIFF Tie Points in %s.",  // 0x01000114
    "Error: GeoTIFF image %s tie points have bad data type.",  // 0x01000115
    "File incompatibility: files %s and %s have different datums.",  // 0x01000116
    "Error: GeoTIFF Tie Points count mismatch in %s.",  // 0x01000117
    "File incompatibility: files %s and %s have different x-resolutions.",  // 0x01000118
    "File incompatibility: files %s and %s have different y-resolutions.",  // 0x01000119
    "File incompatibility: files %s and %s have a different number of bits-per-sample.",  // 0x0100011a
    "File incompatibility: files %s and %s have incompatable metadata.",  // 0x0100011b
    "Error: incompatible count for PixelScale field in %s.",  // 0x0100011c
    "Error: can't find a TIFF world file for %s.",  // 0x0100011d
    "Error, unsupported coordinate system encountered (%u).",  // 0x0100011e
    "Internal DOQ Error in %s: SE DOQQ corner is further north than NE corner.",  // 0x0100011f
    "Internal DOQ Error in %s: SW DOQQ corner is further north than NW corner.",  // 0x01000120
    "Internal DOQ Error in %s: NW DOQQ corner is further east than NE corner.",  // 0x01000121
    "Internal DOQ Error in %s: SW DOQQ corner is further east than SE corner.",  // 0x01000122
    "Error: DOQQ image %s is corrupt.",  // 0x01000123
    "Error opening %s for write.",  // 0x01000124
    "Error reading %s.",  // 0x01000125
    "Error writing %s.",  // 0x01000126
    "Error: %s is not a bona fide USGS DOQ 96 image.",  // 0x01000127
    "Error: unknown datum %s encountered in DOQ Image",  // 0x01000128
    "File incompatibility: files %s and %s have different coordinate system zones.",  // 0x01000129
    "File incompatibility: files %s and %s have different horizontal coordinate systems.",  // 0x0100012a
    "File incompatibility: files %s and %s have different x-units.",  // 0x0100012b
    "File incompatibility: files %s and %s have different PCS data members.",  // 0x0100012c
    "Error: unsupported SPCS zone %d encountered.",  // 0x0100012d
    "Error: The actual file size (%d) is not consistent with the reported file size (%d) for file %s.\nThis file's header must be repaired prior to encoding.",  // 0x0100012e
    "Error: this program can not process 1- or 3-band LAN files.",  // 0x0100012f
    "Incorrect number of fields on line %d of file %s.",  // 0x01000130
    "Error: unknown image type \"%s\"",  // 0x01000131
    "Error: cannot process %d spectral band RFI files.",  // 0x01000132
    "Error: this program can't read depth %d Sun raster files.",  // 0x01000133
    "File incompatibility: files %s and %s have different color depths.",  // 0x01000134
    "Error: cannot process %d spectral band LAN files.",  // 0x01000135
    "File incompatibility: files %s and %s have different pack types.",  // 0x01000136
    "Error: unrecognized image type \"%s\" during image creation.",  // 0x01000137
    "Error opening %s for read.",  // 0x01000138
    "Error. Cannot process DICOM images that do not have 1 or 3 bands in file: %s",  // 0x01000139
    "Error: the file %s is not a valid TIFF image.",  // 0x0100013a
    "Unrecognized field value encountered in %s.",  // 0x0100013b
    "Error reading metadata offset from %s",  // 0x0100013c
    "Error reading metadata from %s",  // 0x0100013d
    "IDB root directory %s does not exist.",  // 0x0100013e
    "IDB error: The directory %s contains no subdirectories or .lan files.",  // 0x0100013f
    "NoTranny",  // 0x01000140
    "Write error in Array2D::output().",  // 0x01000141
    "Error: file %s has incompatible byte-count.",  // 0x01000142
    "Read error in Array2D::input().",  // 0x01000143
    "Internal error in Array1D<T>::skip().",  // 0x01000144
    "Error 1 in Array2D ctor 1.",  // 0x01000145
    "Error 1 in Array2D ctor 2.",  // 0x01000146
    "Error 1 in Array2D ctor 3.",  // 0x01000147
    "Error 1 in Array2D<T>::set_band().",  // 0x01000148
    "Error 1 in Array2D::output().",  // 0x01000149
    "Error opening file for read: %s",  // 0x0100014a
    "Error 1 in Array2D::input().",  // 0x0100014b
    "Fatal error encountered in Array2D::create_int_array().",  // 0x0100014c
    "Fatal error encountered in Array2D::create_float_array().",  // 0x0100014d
    "Error 1 in Array2D::insert().",  // 0x0100014e
    "Error 2 in Array2D::insert().",  // 0x0100014f
    "Error 1 in Array2D::BSQIterator.operator+=",  // 0x01000150
    "Internal error in Array2D::yiq_inv().",  // 0x01000151
    "Support error in Subband::BSQIterator ctor.",  // 0x01000152
    "Error opening %s for write.",  // 0x01000153
    "Error: file %s has incompatible byte-count.",  // 0x01000154
    "Error opening %s for read.",  // 0x01000155
    "Invalid argument passed to function: %s",  // 0x01000156
    "Error allocating space for TOC entries",  // 0x01000157
    nullptr,  // 0x01000158
    "Marker byte problem -- possible file corruption.",  // 0x01000159
    "All ID's used up -- need to purge cache before reusing IDs",  // 0x0100015a
    nullptr,  // 0x0100015b
    nullptr,  // 0x0100015c
    nullptr,  // 0x0100015d
    "Compression of a 1 bit .BMP image is not supported.",  // 0x0100015e
    "Error code %u while re-loading .BMP Image %s for uncompressed 24 bit conversion.",  // 0x0100015f
    "Error converting .BMP image to 24 bit decompressed RGB.",  // 0x01000160
    "Error: only gray-scale and RGB DOQ images are supported by this application.",  // 0x01000161
    "Error: specified value for nlev must be >= 3.",  // 0x01000162
    "An Error occured in a Tiff Library    %s",  // 0x01000163
    "An unknown exception has been thrown.%s",  // 0x01000164
    "Error initializing ERDAS IMAGINE toolkit.",  // 0x01000165
    "Error reading IMAGINE file \"%s\".",  // 0x01000166
    "Error: cannot mosaic non-georeferencing IMAGINE file: \"%s\".",  // 0x01000167
    "Error: Unsupported IMAGINE pixelType encountered.",  // 0x01000168
    "Error reading IMAGINE color look-up table.",  // 0x01000169
    nullptr,  // 0x0100016a
    "Error: 2 band IMAGINE input files are not supported.",  // 0x0100016b
    "Error closing IMAGINE layer.",  // 0x0100016c
    "Error: Incompatible layers in .IMG file.",  // 0x0100016d
    "Error reading \"%s\" from the registry.",  // 0x0100016e
};
// clang-format on
static_assert(std::size(kTable1) == 367);

// Indexed like table 1, by the low 16 bits of the code, so a row's place in the list is its code
// and new rows belong at the end. The span in kTables takes its length from the array, so the
// bounds check in status_message follows when a row is added. The text holds a printf placeholder
// for a short, which whoever shows the message has to fill in.
constexpr const char* kTable3[] = {
    "Folder Scanning Error: %hd",  // 0x03000000
};

// Tables 0 and 2 hold rows that nothing in this library raises.
constexpr std::array<std::span<const char* const>, 4> kTables = {
    std::span<const char* const>(),
    std::span<const char* const>(kTable1),
    std::span<const char* const>(),
    std::span<const char* const>(kTable3),
};

}  // namespace

// Splits the code into a table number and a row number and looks the text up without changing any
// state. The result points to a string literal: it stays valid for the whole run and must not be
// freed. Null comes back in three cases: no such table, no such row, or a row without a text.
// Texts with placeholders such as %s or %d are returned unformatted, so they need their arguments
// before they are shown. For example 0x0100005C is table 1, row 92, "Memory allocation error."
const char* status_message(StatusCode code) {
  // Bits 24 to 27 choose the table. The mask drops the four bits above them, so 0x11000002 finds
  // the same text as 0x01000002, "Out of memory".
  const std::uint32_t table = (code >> 24) & 0xF;
  // The mask lets through 0 to 15 but there are four tables, so 0x05000000 must stop here;
  // indexing kTables with 5 would read past its end.
  if (table >= kTables.size()) return nullptr;
  // Bits 16 to 23 take no part in the lookup: 0x01020003 gives row 3 of table 1, just as
  // 0x01000003 does. The row number can be as high as 65535, far beyond the longest table, hence
  // the check against the table's size below.
  const std::uint32_t index = code & 0xFFFF;
  // Copies just the view, a pointer and a length; the rows stay in the constant arrays.
  const std::span<const char* const> entries = kTables[table];
  // Tables 0 and 2 are empty spans, so each of their codes ends here. A plain 0 therefore has no
  // text; "Success" belongs to 0x01000000. In table 1 the last of the 367 rows is 366, so
  // 0x0100016E still has a text and 0x0100016F gives null.
  if (index >= entries.size()) return nullptr;
  // May itself be null, as for 0x0100002F, row 47 of table 1. A caller has to test the result
  // before using it, but one test covers unknown codes and rows without a text alike.
  return entries[index];
}

}  // namespace Orvex
