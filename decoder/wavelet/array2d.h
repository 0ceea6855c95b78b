// Two-dimensional sample planes with strides and per-plane ownership: where
// the whole wavelet reconstruction happens.
#pragma once

#include <cstdint>
#include <utility>

// Sample (x, y) of band b is band(b)[y * row_stride() + x * column_stride()].
// Every plane has exactly one owner: the band constructor, the moving
// constructor and set_band move planes together with their ownership flags.
// Owned planes are freed with delete[]. Instantiated for float and int.
template <typename T>
class Array2D {
 public:
  // Ownership arguments of the wrapping constructor.
  static constexpr std::int32_t OWN_ALL = 0;
  static constexpr std::int32_t OWN_NONE = 1;
  static constexpr std::int32_t OWN_FIRST = 2;

  class BIPIterator;

  // No bands and no data.
  Array2D();
  // The shape of nbands planes of width x height samples (row stride width,
  // column stride 1) with no data yet: planes come from allocate_planes or
  // set_band. Negative sizes throw 0x01000146.
  Array2D(std::int32_t width, std::int32_t height, std::int32_t nbands);
  // Wraps planes[0 .. nbands - 1]; a row_stride of 0 or less means width.
  // Ownership OWN_ALL, OWN_NONE or OWN_FIRST; any other value, or a negative
  // size, throws 0x01000145. A null planes gives the shape without data.
  Array2D(T** planes, std::int32_t width, std::int32_t height, std::int32_t nbands,
          std::int32_t row_stride = 0, std::int32_t ownership = OWN_ALL,
          std::int32_t column_stride = 1);
  // A one-band array that takes over band b of source with its ownership;
  // source's entry becomes empty. b outside the bands throws 0x01000147.
  Array2D(Array2D& source, std::int32_t b);
  // Takes every plane and flag of other, which is left without data.
  Array2D(Array2D&& other) noexcept;
  Array2D& operator=(Array2D&& other) noexcept;
  Array2D(const Array2D&) = delete;
  Array2D& operator=(const Array2D&) = delete;
  virtual ~Array2D();

  std::int32_t nbands() const { return nbands_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t row_stride() const { return row_stride_; }
  std::int32_t column_stride() const { return column_stride_; }
  // Whether the array holds its table of planes (entries may still be empty).
  bool has_data() const { return bands_ != nullptr; }
  // The first sample of band b; null when the band has no plane or b is outside.
  T* band(std::int32_t b) const;
  bool owns(std::int32_t b) const;

  // Gives every band an owned plane of width x height zeros (row stride width,
  // column stride 1), freeing the planes it owned before. Throws 0x0100014c
  // (int) or 0x0100014d (float) when the planes cannot be had.
  void allocate_planes();
  // The same planes with their samples left unset, for a caller that writes every sample
  // before any is read (zeroing 64 megapixels of planes that are then overwritten costs).
  void allocate_planes_for_overwrite();
  // Sets every sample of every plane present to value.
  void fill(T value);

  // Moves the plane of one_band (with its ownership flag) into band b, freeing
  // a plane that this array owned there. one_band must have one band, and the
  // same width, height, row stride and column stride; b must be a band of this
  // array. Otherwise 0x01000148.
  void set_band(Array2D& one_band, std::int32_t b);

  // Copies every sample of every band of this array into dest at column x,
  // row y, then frees this array's owned planes and leaves it without data.
  // A source that does not fit (or a negative x or y) throws 0x0100014e,
  // differing band counts 0x0100014f, a missing plane NullPointerException.
  void insert(Array2D& dest, std::int32_t x, std::int32_t y);

 protected:
  // Frees the owned planes and forgets the rest; the shape stays.
  void free_planes();

  T** bands_ = nullptr;
  std::int32_t* owned_ = nullptr;
  std::int32_t nbands_ = 0;
  std::int32_t column_stride_ = 1;
  std::int32_t row_stride_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;

 private:
  // owned_ of a plane that allocate_planes had from Orvex::PlaneMemory (other owned planes: 1).
  static constexpr std::int32_t kOwnedPlaneMemory = 2;
  // Gives an owned plane back the way it was had.
  static void release(T* plane, std::int32_t owned);
  void create_tables();
  void allocate_planes_zeroed(bool zeroed);
  bool has_sample(std::int32_t b) const { return bands_ && bands_[b]; }
};

// Visits every sample pixel by pixel: row by row, column by column, and the
// bands of a pixel in order (or in reverse order). An array with a missing
// plane has nothing to visit.
template <typename T>
class Array2D<T>::BIPIterator {
 public:
  explicit BIPIterator(const Array2D& array, bool reverse_bands = false);

  // The current sample, or null at the end.
  T* current() const { return current_; }
  T* operator*() const { return current_; }
  BIPIterator& operator++();
  bool at_end() const { return current_ == nullptr; }

 private:
  void point_at_sample();

  const Array2D* array_;
  bool reverse_;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::int32_t band_step_ = 0;  // bands visited so far in this pixel
  T* current_ = nullptr;
};

// The float arrays of coefficients and samples.
class Array2DFloat : public Array2D<float> {
 public:
  using Array2D<float>::Array2D;
  Array2DFloat(Array2DFloat&& other) noexcept = default;
  Array2DFloat& operator=(Array2DFloat&& other) noexcept = default;
  // Takes every plane of a float array, which is left without data.
  Array2DFloat(Array2D<float>&& other) noexcept : Array2D<float>(std::move(other)) {}
  ~Array2DFloat() override;
};

extern template class Array2D<float>;
extern template class Array2D<int>;
