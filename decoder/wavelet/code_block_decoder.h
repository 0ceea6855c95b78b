// Entropy decoding of one window of one code block into quantisation indices, resumable at
// any symbol boundary.
#ifndef ORVEX_DECODER_WAVELET_CODE_BLOCK_DECODER_H
#define ORVEX_DECODER_WAVELET_CODE_BLOCK_DECODER_H

#include <cstdint>
#include <optional>
#include <span>

#include "decoder/foundation/rectangle.h"
#include "decoder/wavelet/code_block_state.h"
#include "decoder/wavelet/dequantisation.h"
#include "decoder/wavelet/huffman_table.h"

namespace Orvex {

// Decodes the indices of window (inside block, both in subband coordinates) into out, window
// width x height integers, row after row, all zero on entry; zero runs leave them untouched.
// bytes: the code block from its FF A3 marker, plus the two bytes that follow it in the file;
// reading past them is a DataFormatException ("Unexpected EOF ...").
// resume: the state a previous call returned for an earlier window of the same block, or null.
// A state from which the window cannot be decoded (its samples lie before what the state has
// passed) is ignored and the block decoded from its start.
// Returns the state after the last symbol decoded, or none for an empty block (FF A3 followed
// by a marker): then the window stays zero.
std::optional<CodeBlockState> decode_code_block(const HuffmanTable& table,
                                                std::span<const std::uint8_t> bytes,
                                                std::span<std::int32_t> out,
                                                const _rectangle& block, const _rectangle& window,
                                                const CodeBlockState* resume);

// The same, walking the tree bit by bit: the plain form that the table-driven one must equal.
std::optional<CodeBlockState> decode_code_block_plain(
    const HuffmanTable& table, std::span<const std::uint8_t> bytes, std::span<std::int32_t> out,
    const _rectangle& block, const _rectangle& window, const CodeBlockState* resume);

// The same window dequantised on the way: table is the block's table built with coefficient
// (HuffmanTable's dequantising form), whose entries carry coefficient(q) for the common
// symbols; every other index q becomes coefficient(q). out is the window's top-left sample in a
// plane whose rows are out_stride floats apart, all 0.0 on entry. Gives bit for bit what
// decode_code_block followed by coefficient(q) on each index gives.
std::optional<CodeBlockState> decode_code_block_dequantised(
    const HuffmanTable& table, const ReconstructionTable& coefficient,
    std::span<const std::uint8_t> bytes, float* out, std::ptrdiff_t out_stride,
    const _rectangle& block, const _rectangle& window, const CodeBlockState* resume);

}  // namespace Orvex

#endif
