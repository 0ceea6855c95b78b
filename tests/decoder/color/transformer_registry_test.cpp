// The factory table, its identity fallback and the replacement of factories.
#include "decoder/color/transformer_registry.h"

#include <gtest/gtest.h>

#include <vector>

#include "decoder/color/color_space_transformer.h"
#include "operator_list.h"
#include "transformer_test_support.h"

namespace Orvex {
namespace {

using testing_support::layout_of;

// Checks which transformer the registry hands out for a pair of layouts. The registry is state
// shared by the whole process, so the fixture reloads the standard factories before and after each
// test. Lookups go through find() or find_transformer(), and is_kind() identifies the result by
// its concrete type. ExpectRegistered applies this to the whole operator list, while
// CountingFactory stands in for a real factory to show when the registry destroys what it owns.
class TransformerRegistry : public testing::Test {
 protected:
  void SetUp() override { register_standard_factories(); }
  // Leaves the standard table for the next test.
  void TearDown() override { register_standard_factories(); }

  // Takes the destination before the source, the reverse of the order in which for_each_operator()
  // passes its codes.
  static std::unique_ptr<ImageTransformer> find(std::int32_t destination, std::uint32_t dst_type,
                                                std::int32_t source, std::uint32_t src_type) {
    return find_transformer(layout_of(destination, dst_type), layout_of(source, src_type));
  }
};

template <class Operator>
bool is_kind(const std::unique_ptr<ImageTransformer>& transformer) {
  // A dynamic_cast of a null pointer yields null, so a lookup that found nothing counts as a wrong
  // kind instead of crashing.
  return dynamic_cast<ColorSpaceTransformer<Operator>*>(transformer.get()) != nullptr;
}

template <template <typename, typename> class Family>
bool is_family_for_every_source(std::int32_t destination, std::int32_t source) {
  using U8 = std::uint8_t;
  return is_kind<Family<U8, U8>>(find_transformer(layout_of(destination, SAMPLE_UCHAR),
                                                  layout_of(source, SAMPLE_UCHAR))) &&
         is_kind<Family<U8, std::uint16_t>>(find_transformer(layout_of(destination, SAMPLE_UCHAR),
                                                             layout_of(source, SAMPLE_USHORT))) &&
         is_kind<Family<U8, float>>(find_transformer(layout_of(destination, SAMPLE_UCHAR),
                                                     layout_of(source, SAMPLE_FLOAT)));
}

struct ExpectRegistered {
  template <template <typename, typename> class Family>
  void operator()(std::int32_t source, std::int32_t destination) {
    // The visitor receives the source first, so the two codes are swapped for the helper.
    EXPECT_TRUE(is_family_for_every_source<Family>(destination, source))
        << source << ".to." << destination;
  }
};

TEST_F(TransformerRegistry, EveryPairGetsItsOperatorForEverySourceType) {
  // The copier's pairs are the identity fallback: equal spaces and grey from Y.
  testing_support::for_each_operator(ExpectRegistered{});
}

TEST_F(TransformerRegistry, FloatYiqIntoEightBitRgbIsYiqToRgb) {
  // The extra parentheses are needed: the preprocessor would otherwise split the macro argument at
  // the comma between the template arguments.
  EXPECT_TRUE((is_kind<YIQtoRGBPixelTransformer<std::uint8_t, float>>(
      find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_YIQ, SAMPLE_FLOAT))));
}

TEST_F(TransformerRegistry, SixteenBitDestinationsGetNothing) {
  // The loops include equal spaces, so the identity fallback is shown to refuse 16-bit
  // destinations as well: 6 * 6 * 3 = 108 lookups, none with a result.
  const std::int32_t spaces[] = {COLORSPACE_RGB,  COLORSPACE_CMYK, COLORSPACE_GRAYSCALE,
                                 COLORSPACE_RGBK, COLORSPACE_YIQ,  COLORSPACE_YIQK};
  for (std::int32_t destination : spaces)
    for (std::int32_t source : spaces)
      for (std::uint32_t type : {SAMPLE_UCHAR, SAMPLE_USHORT, SAMPLE_FLOAT})
        EXPECT_EQ(find(destination, SAMPLE_USHORT, source, type), nullptr)
            << source << ".to." << destination;
}

TEST_F(TransformerRegistry, PairsWithoutFactoryOrFallbackGetNothing) {
  EXPECT_EQ(find(COLORSPACE_YIQK, SAMPLE_UCHAR, COLORSPACE_RGB, SAMPLE_FLOAT), nullptr);
  EXPECT_EQ(find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_ELEVATION, SAMPLE_FLOAT), nullptr);
  // Grey has a fallback from YIQ and YIQK, whose first band is already luminance; CMYK has no such
  // band.
  EXPECT_EQ(find(COLORSPACE_GRAYSCALE, SAMPLE_UCHAR, COLORSPACE_CMYK, SAMPLE_FLOAT), nullptr);
  // A source sample type without transformers.
  EXPECT_EQ(find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_YIQ, 2), nullptr);
  // Equal spaces do not help when the source sample type has no transformer.
  EXPECT_EQ(find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_RGB, 11), nullptr);
}

// A factory that counts its destructions and creates a marker transformer.
class CountingFactory : public TransformerFactory {
 public:
  CountingFactory(std::int32_t source, std::int32_t destination, int* destroyed)
      : source_(source), destination_(destination), destroyed_(destroyed) {}
  // Writes through a pointer to the test's local counter, so the factory must be destroyed before
  // that variable goes out of scope.
  ~CountingFactory() override { ++*destroyed_; }
  std::int32_t destination_colorspace() const override { return destination_; }
  std::int32_t source_colorspace() const override { return source_; }
  std::unique_ptr<ImageTransformer> create(const ImageBufferInfo&,
                                           const ImageBufferInfo&) const override {
    // Returns the 8-bit copier whatever is asked for. The tests look up float sources, for which
    // the standard factories give another type, so this one reveals who created it.
    return std::make_unique<ColorSpaceTransformer<PixelCopier<std::uint8_t, std::uint8_t>>>();
  }

 private:
  std::int32_t source_;
  std::int32_t destination_;
  int* destroyed_;
};

TEST_F(TransformerRegistry, ASecondFactoryForAKeyReplacesAndDestroysTheFirst) {
  int first_destroyed = 0;
  int second_destroyed = 0;
  register_factory(
      std::make_unique<CountingFactory>(COLORSPACE_CMYK, COLORSPACE_RGB, &first_destroyed));
  // The key already had a standard factory; the marker type shows that the new one took its place.
  EXPECT_TRUE((is_kind<PixelCopier<std::uint8_t, std::uint8_t>>(
      find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_CMYK, SAMPLE_FLOAT))));
  register_factory(
      std::make_unique<CountingFactory>(COLORSPACE_CMYK, COLORSPACE_RGB, &second_destroyed));
  // The replaced factory is destroyed during registration, while the one now in the table stays
  // alive.
  EXPECT_EQ(first_destroyed, 1);
  EXPECT_EQ(second_destroyed, 0);
  // Besides restoring the real operator, this destroys the second factory while its counter still
  // exists. Left to TearDown(), the destructor would write to a local variable that is gone.
  register_standard_factories();
  EXPECT_EQ(second_destroyed, 1);
  EXPECT_TRUE((is_kind<CMYKtoRGBPixelTransformer<std::uint8_t, float>>(
      find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_CMYK, SAMPLE_FLOAT))));
}

TEST_F(TransformerRegistry, TheIdentityFactoryServesEqualSpacesWithoutAKey) {
  int destroyed = 0;
  // The codes of -1 match no lookup made here: the identity factory is chosen because both spaces
  // are equal, not by its own codes.
  set_identity_factory(std::make_unique<CountingFactory>(-1, -1, &destroyed));
  EXPECT_TRUE((is_kind<PixelCopier<std::uint8_t, std::uint8_t>>(
      find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_RGB, SAMPLE_FLOAT))));
  // A registered key wins over the identity.
  EXPECT_TRUE((is_kind<YIQtoRGBPixelTransformer<std::uint8_t, float>>(
      find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_YIQ, SAMPLE_FLOAT))));
  // Passing null removes the fallback and destroys its factory at once, while the counter is still
  // in scope. Equal spaces then find nothing until the standard set is loaded again.
  set_identity_factory(nullptr);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(find(COLORSPACE_RGB, SAMPLE_UCHAR, COLORSPACE_RGB, SAMPLE_FLOAT), nullptr);
}

}  // namespace
}  // namespace Orvex
