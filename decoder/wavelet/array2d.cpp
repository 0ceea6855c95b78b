// Two-dimensional sample planes with strides and per-plane ownership: where
// the whole wavelet reconstruction happens.
#include "decoder/wavelet/array2d.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

#include "decoder/foundation/exception.h"
#include "decoder/foundation/null_pointer_exception.h"
#include "decoder/foundation/throw_status.h"
#include "decoder/wavelet/plane_memory.h"

namespace {

using Orvex::kArray2DCreateFloatArrayError;
using Orvex::kArray2DCreateIntArrayError;
using Orvex::kArray2DCtor1Error;
using Orvex::kArray2DCtor2Error;
using Orvex::kArray2DCtor3Error;
using Orvex::kArray2DInsertError1;
using Orvex::kArray2DInsertError2;
using Orvex::kArray2DSetBandError;
using Orvex::StatusCode;
using Orvex::throw_status;

// The element offset of (x, y), computed wide enough not to overflow.
std::ptrdiff_t offset_of(std::int32_t x, std::int32_t y, std::int32_t row_stride,
                         std::int32_t column_stride) {
  // Both factors are widened before they are multiplied: row 50000 at row stride 50000 gives
  // 2500000000, more than a 32-bit product can hold.
  return static_cast<std::ptrdiff_t>(y) * row_stride +
         static_cast<std::ptrdiff_t>(x) * column_stride;
}

}  // namespace

template <typename T>
Array2D<T>::Array2D() = default;

template <typename T>
Array2D<T>::Array2D(std::int32_t width, std::int32_t height, std::int32_t nbands)
    : nbands_(nbands), column_stride_(1), row_stride_(width), width_(width), height_(height) {
  if (width < 0 || height < 0 || nbands < 0) throw_status(kArray2DCtor2Error);
}

template <typename T>
Array2D<T>::Array2D(T** planes, std::int32_t width, std::int32_t height, std::int32_t nbands,
                    std::int32_t row_stride, std::int32_t ownership, std::int32_t column_stride)
    : nbands_(nbands),
      column_stride_(column_stride),
      row_stride_(row_stride > 0 ? row_stride : width),
      width_(width),
      height_(height) {
  // Both checks run before planes is looked at, so a rejected call leaves the caller's planes
  // untouched.
  if (ownership != OWN_ALL && ownership != OWN_NONE && ownership != OWN_FIRST)
    throw_status(kArray2DCtor1Error);
  if (width < 0 || height < 0 || nbands < 0) throw_status(kArray2DCtor1Error);
  if (!planes) return;
  create_tables();
  for (std::int32_t b = 0; b < nbands_; ++b) {
    bands_[b] = planes[b];
    // An owned plane gets flag 1, which release answers with delete[], so it must come from new[].
    // OWN_FIRST with three planes gives the flags 1, 0, 0.
    owned_[b] = ownership == OWN_ALL || (ownership == OWN_FIRST && b == 0);
  }
}

template <typename T>
Array2D<T>::Array2D(Array2D& source, std::int32_t b)
    : nbands_(1),
      column_stride_(source.column_stride_),
      row_stride_(source.row_stride_),
      width_(source.width_),
      height_(source.height_) {
  if (b < 0 || b >= source.nbands_) throw_status(kArray2DCtor3Error);
  // The table is made even when source has no data: the result then has a table whose one entry is
  // null.
  create_tables();
  if (!source.bands_) return;
  bands_[0] = source.bands_[b];
  owned_[0] = source.owned_[b];
  // Plane and flag are cleared together, or both arrays would free the same plane.
  source.bands_[b] = nullptr;
  source.owned_[b] = 0;
}

template <typename T>
Array2D<T>::Array2D(Array2D&& other) noexcept
    : bands_(other.bands_),
      owned_(other.owned_),
      nbands_(other.nbands_),
      column_stride_(other.column_stride_),
      row_stride_(other.row_stride_),
      width_(other.width_),
      height_(other.height_) {
  // Without its tables other has nothing to free; its shape values stay as they were.
  other.bands_ = nullptr;
  other.owned_ = nullptr;
}

template <typename T>
Array2D<T>& Array2D<T>::operator=(Array2D&& other) noexcept {
  if (&other == this) return *this;
  // Must come before the members are overwritten, because free_planes walks the old tables with
  // the old nbands_.
  free_planes();
  bands_ = std::exchange(other.bands_, nullptr);
  owned_ = std::exchange(other.owned_, nullptr);
  nbands_ = other.nbands_;
  column_stride_ = other.column_stride_;
  row_stride_ = other.row_stride_;
  width_ = other.width_;
  height_ = other.height_;
  return *this;
}

template <typename T>
Array2D<T>::~Array2D() {
  free_planes();
}

template <typename T>
T* Array2D<T>::band(std::int32_t b) const {
  if (!bands_ || b < 0 || b >= nbands_) return nullptr;
  return bands_[b];
}

template <typename T>
bool Array2D<T>::owns(std::int32_t b) const {
  return bands_ && b >= 0 && b < nbands_ && owned_[b] != 0;
}

template <typename T>
void Array2D<T>::allocate_planes() {
  allocate_planes_zeroed(true);
}

template <typename T>
void Array2D<T>::allocate_planes_for_overwrite() {
  allocate_planes_zeroed(false);
}

template <typename T>
void Array2D<T>::allocate_planes_zeroed(bool zeroed) {
  const StatusCode failure =
      std::is_same_v<T, int> ? kArray2DCreateIntArrayError : kArray2DCreateFloatArrayError;
  const std::size_t limit =
      static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
  const std::size_t width = static_cast<std::size_t>(width_);
  const std::size_t height = static_cast<std::size_t>(height_);
  // Dividing the limit avoids the overflow that multiplying first could cause, and keeps samples *
  // sizeof(T) within ptrdiff_t. A height of 0 skips the division.
  if (height != 0 && width > limit / height) throw_status(failure);
  const std::size_t samples = width * height;

  // All new planes are had before any old one is let go. They come from PlaneMemory, which
  // keeps the large ones that decodes give back for the next strip.
  T** planes = new (std::nothrow) T*[static_cast<std::size_t>(nbands_)]();
  std::int32_t* owned = new (std::nothrow) std::int32_t[static_cast<std::size_t>(nbands_)]();
  bool complete = planes && owned;
  for (std::int32_t b = 0; complete && b < nbands_; ++b) {
    planes[b] = static_cast<T*>(Orvex::PlaneMemory::take(samples * sizeof(T)));
    // The flag tells release to hand this plane back to PlaneMemory instead of using delete[].
    owned[b] = kOwnedPlaneMemory;
    complete = planes[b] != nullptr;
    if (complete && zeroed) std::fill_n(planes[b], samples, T{});
  }
  // The members have not been touched yet, so a failure leaves the array with its old planes and
  // strides.
  if (!complete) {
    // Entries start as null. If band 1 of 3 fails, the loop passes on the plane of band 0 and null
    // for the other two. The test of planes covers a table that could not be had.
    for (std::int32_t b = 0; planes && b < nbands_; ++b) Orvex::PlaneMemory::give_back(planes[b]);
    delete[] planes;
    delete[] owned;
    throw_status(failure);
  }
  free_planes();
  bands_ = planes;
  owned_ = owned;
  // The new planes are packed, so strides left from wrapped planes no longer apply.
  row_stride_ = width_;
  column_stride_ = 1;
}

template <typename T>
void Array2D<T>::fill(T value) {
  for (std::int32_t b = 0; b < nbands_; ++b) {
    T* plane = band(b);
    if (!plane) continue;
    // Stepping by the strides leaves alone whatever lies between the samples, such as row padding.
    for (std::int32_t y = 0; y < height_; ++y)
      for (std::int32_t x = 0; x < width_; ++x)
        plane[offset_of(x, y, row_stride_, column_stride_)] = value;
  }
}

template <typename T>
void Array2D<T>::set_band(Array2D& one_band, std::int32_t b) {
  // Handled apart because the clearing of one_band's entry at the end would otherwise empty this
  // array's own band.
  if (&one_band == this) {
    if (nbands_ != 1 || b != 0) throw_status(kArray2DSetBandError);
    return;  // the plane is already where it should go
  }
  if (one_band.nbands_ != 1 || b < 0 || b >= nbands_ || one_band.height_ != height_ ||
      one_band.width_ != width_ || one_band.row_stride_ != row_stride_ ||
      one_band.column_stride_ != column_stride_)
    throw_status(kArray2DSetBandError);
  if (!bands_) create_tables();
  T* plane = one_band.bands_ ? one_band.bands_[0] : nullptr;
  const std::int32_t owned = one_band.bands_ ? one_band.owned_[0] : 0;
  // When both arrays refer to the same plane, releasing it here would free the plane that is about
  // to be stored.
  if (bands_[b] != plane) release(bands_[b], owned_[b]);
  bands_[b] = plane;
  owned_[b] = owned;
  if (one_band.bands_) {
    one_band.bands_[0] = nullptr;
    one_band.owned_[0] = 0;
  }
}

template <typename T>
void Array2D<T>::insert(Array2D& dest, std::int32_t x, std::int32_t y) {
  // The sums are 64-bit so that a large x or y cannot wrap past the test. A width of 50 fits a
  // dest of width 150 at x = 100, but not at 101.
  if (x < 0 || y < 0 || std::int64_t{x} + width_ > dest.width_ ||
      std::int64_t{y} + height_ > dest.height_)
    throw_status(kArray2DInsertError1);
  if (dest.nbands_ != nbands_) throw_status(kArray2DInsertError2);
  // All bands are checked before the first sample is copied, so a missing plane leaves dest
  // unchanged.
  for (std::int32_t b = 0; b < nbands_; ++b)
    if (!has_sample(b) || !dest.has_sample(b)) throw Orvex::NullPointerException();

  for (std::int32_t b = 0; b < nbands_; ++b) {
    const T* from = bands_[b];
    T* to = dest.bands_[b];
    for (std::int32_t row = 0; row < height_; ++row)
      for (std::int32_t column = 0; column < width_; ++column)
        to[offset_of(x + column, y + row, dest.row_stride_, dest.column_stride_)] =
            from[offset_of(column, row, row_stride_, column_stride_)];
  }
  // Inserting an array into itself copies each sample onto itself, and the planes must then stay.
  if (&dest != this) free_planes();
}

template <typename T>
void Array2D<T>::free_planes() {
  // nbands_ must still be the count with which the tables were made. Both pointers end as null, so
  // a second call does nothing.
  if (bands_) {
    for (std::int32_t b = 0; b < nbands_; ++b) release(bands_[b], owned_[b]);
  }
  delete[] bands_;
  delete[] owned_;
  bands_ = nullptr;
  owned_ = nullptr;
}

template <typename T>
void Array2D<T>::release(T* plane, std::int32_t owned) {
  // A plane with flag 0 belongs to someone else and is left alone.
  if (owned == kOwnedPlaneMemory)
    Orvex::PlaneMemory::give_back(plane);
  else if (owned)
    delete[] plane;
}

template <typename T>
void Array2D<T>::create_tables() {
  // Needs nbands_ set and no tables present, since old pointers are overwritten without being
  // freed. Entries start as null planes with flag 0, so an unfilled table frees nothing.
  bands_ = new T*[static_cast<std::size_t>(nbands_)]();
  owned_ = new std::int32_t[static_cast<std::size_t>(nbands_)]();
}

template <typename T>
Array2D<T>::BIPIterator::BIPIterator(const Array2D& array, bool reverse_bands)
    : array_(&array), reverse_(reverse_bands) {
  // Returning early leaves current_ null, so the iterator is at its end from the start.
  if (array.nbands_ == 0 || array.width_ == 0 || array.height_ == 0) return;
  for (std::int32_t b = 0; b < array.nbands_; ++b)
    if (!array.has_sample(b)) return;
  point_at_sample();
}

template <typename T>
typename Array2D<T>::BIPIterator& Array2D<T>::BIPIterator::operator++() {
  if (!current_) return *this;
  // Counts like an odometer: band first, then column, then row. With 2 bands and width 3, a row
  // takes 6 steps before y_ moves on. After the last sample current_ is null and further steps do
  // nothing.
  if (++band_step_ == array_->nbands_) {
    band_step_ = 0;
    if (++x_ == array_->width_) {
      x_ = 0;
      if (++y_ == array_->height_) {
        current_ = nullptr;
        return *this;
      }
    }
  }
  point_at_sample();
  return *this;
}

template <typename T>
void Array2D<T>::BIPIterator::point_at_sample() {
  // With 3 bands in reverse, steps 0, 1, 2 visit bands 2, 1, 0.
  const std::int32_t b = reverse_ ? array_->nbands_ - 1 - band_step_ : band_step_;
  current_ = array_->bands_[b] + offset_of(x_, y_, array_->row_stride_, array_->column_stride_);
}

Array2DFloat::~Array2DFloat() = default;

// The member bodies are defined in this source file, so another element type needs its own
// instantiation here.
template class Array2D<float>;
template class Array2D<int>;
