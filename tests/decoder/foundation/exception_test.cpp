// The texts that the exception family composes, and their ownership.
#include "decoder/foundation/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "decoder/foundation/file_specification.h"
#include "decoder/foundation/orvex_process_callbacks.h"
#include "decoder/foundation/throw_status.h"

namespace Orvex {
namespace {

std::string text_of(const Exception& e) { return e.message() ? e.message() : "<none>"; }

TEST(Exception, WithoutTextHasNoneAndNeitherHasItsCopy) {
  const Exception none;
  const Exception copy(none);
  EXPECT_EQ(none.message(), nullptr);
  EXPECT_EQ(copy.message(), nullptr);
  // The cast gives the null a type, so that the text constructor is chosen. Null means no text,
  // which differs from an empty text.
  EXPECT_EQ(Exception(static_cast<const char*>(nullptr)).message(), nullptr);
  // A status code without a catalogue text also gives a null message, not an empty one.
  EXPECT_EQ(Exception(StatusCode{0x010000c9}).message(), nullptr);
}

// The source array is changed after construction, which would show through if the exception kept
// only the pointer. The copy must likewise stay "first" when the original is given a new text.
TEST(Exception, OwnsACopyOfItsText) {
  char text[] = "first";
  Exception e(text);
  text[0] = 'X';
  EXPECT_STREQ(e.message(), "first");
  EXPECT_NE(e.message(), text);

  Exception copy(e);
  e.set_message("second");
  EXPECT_STREQ(copy.message(), "first");
  EXPECT_STREQ(e.message(), "second");
  e.set_message(nullptr);
  EXPECT_EQ(e.message(), nullptr);
  // Assigning from an exception without text must clear the old text of the target, here "first",
  // and not leave it in place.
  copy = e;
  EXPECT_EQ(copy.message(), nullptr);
}

TEST(Exception, FromStatusCodeCarriesTheCatalogueText) {
  EXPECT_EQ(text_of(Exception(StatusCode{0x01000148})), "Error 1 in Array2D<T>::set_band().");
}

// The closure delays the throw until the test body runs, where it can be caught. The type is kept
// as a type_index because a type_info cannot be copied into a table row.
struct RaiseCase {
  const char* name;
  std::function<void()> raise;
  std::type_index type;
  const char* expected;
};

class ThrowStatus : public testing::TestWithParam<RaiseCase> {};

// Catching by reference keeps the dynamic type, so typeid names the class really thrown. The
// comparison is exact on purpose: a handler for DataFormatException would also accept
// UnsupportedVersionException and hide a wrong class.
TEST_P(ThrowStatus, RaisesExactlyTheClassAskedForWithTheCatalogueText) {
  try {
    GetParam().raise();
    // This records a failure without throwing, so a closure that returns normally does not pass
    // unnoticed.
    ADD_FAILURE() << "nothing thrown";
  } catch (const Exception& e) {
    EXPECT_EQ(std::type_index(typeid(e)), GetParam().type);
    EXPECT_EQ(text_of(e), GetParam().expected);
  }
}

// The derived classes put their own lead before the catalogue text. That is why the
// UnsupportedVersion row repeats itself: the first sentence comes from the class, the second from
// the catalogue. The closure at the end turns each row's name into the test name suffix, so names
// must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, ThrowStatus,
    testing::Values(
        RaiseCase{"Plain", [] { throw_status(kMerge2Error5); }, typeid(Exception),
                  "Error 5 in subroutine merge2."},
        RaiseCase{"PlainWithoutText", [] { throw_status(StatusCode{0x010000c9}); },
                  typeid(Exception), "<none>"},
        RaiseCase{"DataFormat", [] { throw_status<DataFormatException>(kUnexpectedEof); },
                  typeid(DataFormatException),
                  "Invalid data format. Unexpected EOF encountered during decompression. "
                  "Possible file corruption."},
        RaiseCase{"UnsupportedVersion",
                  [] { throw_status<UnsupportedVersionException>(kUnsupportedVersion); },
                  typeid(UnsupportedVersionException), "Unsupported version. Unsupported version."},
        RaiseCase{"InvalidArgument",
                  [] { throw_status<InvalidArgumentException>(kBogusImageSupport); },
                  typeid(InvalidArgumentException),
                  "Invalid argument passed to function: Error: bogus image support specified."},
        RaiseCase{"Formatted",
                  [] {
                    // The arguments fill the catalogue text in the order given: "RGB" comes before
                    // "to" and "CMYK" after it.
                    throw_status(kCannotFindTransformer, {"RGB", "CMYK"});
                  },
                  typeid(Exception), "Cannot find transformer for RGB to CMYK"},
        RaiseCase{"FormattedPath", [] { throw_status(kErrorReadingMetadata, {"a.sid"}); },
                  typeid(Exception), "Error reading metadata from a.sid"}),
    [](const testing::TestParamInfo<RaiseCase>& info) { return std::string(info.param.name); });

// Gives the same answer each time and counts how often it is asked, so a test can tell a single
// query from none or several.
class StopAnswer : public Orvex_ProcessCallbacks {
 public:
  explicit StopAnswer(bool stop) : stop_(stop) {}
  bool interrupted() override {
    ++asked;
    return stop_;
  }
  std::int32_t progress(float) override { return 0; }
  int asked = 0;

 private:
  bool stop_;
};

// A null pointer means that there is nobody to ask, so nothing is thrown. The counts of 1 show
// that each call asks exactly once, whatever the answer.
TEST(ThrowIfInterrupted, ThrowsInterruptOnlyWhenTheCallbacksAskToStop) {
  EXPECT_NO_THROW(throw_if_interrupted(nullptr));
  StopAnswer go(false), stop(true);
  EXPECT_NO_THROW(throw_if_interrupted(&go));
  EXPECT_THROW(throw_if_interrupted(&stop), Interrupt);
  EXPECT_EQ(go.asked, 1);
  EXPECT_EQ(stop.asked, 1);
}

// The exception is held by value as the base class, so each row slices a derived object. The text
// survives because the base owns it; the class and the kind are lost, so this table can check
// texts only.
struct TextCase {
  const char* name;
  Exception exception;
  const char* expected;
};

class ComposedText : public testing::TestWithParam<TextCase> {};

TEST_P(ComposedText, IsExact) { EXPECT_EQ(text_of(GetParam().exception), GetParam().expected); }

const FileSpecification kFile("C:\\img\\a.sid");

// The kind text follows the lead after a space, so KIND_NONE leaves a trailing space that the
// constructor without arguments does not. Kinds beyond the known ones, 6 and 0xFFFFFFFF, read like
// KIND_NONE. A FileSpecification keeps the lead sentence, while a plain name drops it, so "a.sid"
// with KIND_NONE gives " a.sid" with a space in front. A null description counts as empty.
INSTANTIATE_TEST_SUITE_P(
    Family, ComposedText,
    testing::Values(
        TextCase{"NullPointer", NullPointerException(), "Null pointer exception"},
        TextCase{"Interrupt", Interrupt(), "Program interrupt encountered"},
        TextCase{"Geometry", GeometryException("bad"), "bad"},
        TextCase{"InvalidArgument",
                 InvalidArgumentException("Attempt to set range with min > max."),
                 "Invalid argument passed to function: Attempt to set range with min > max."},
        TextCase{"InvalidArgumentNull", InvalidArgumentException(nullptr),
                 "Invalid argument passed to function: "},
        // A description is text, never a format.
        TextCase{"InvalidArgumentPercent", InvalidArgumentException("%s %d %n"),
                 "Invalid argument passed to function: %s %d %n"},
        TextCase{"IO", IOException(), "An I/O problem has occurred."},
        TextCase{"IOKindNone", IOException(IOException::KIND_NONE),
                 "An I/O problem has occurred. "},
        TextCase{"IOKindRead", IOException(IOException::KIND_READ),
                 "An I/O problem has occurred. Cannot read file"},
        TextCase{"IOKindWrite", IOException(IOException::KIND_WRITE),
                 "An I/O problem has occurred. Cannot write file"},
        TextCase{"IOKindOpen", IOException(IOException::KIND_OPEN),
                 "An I/O problem has occurred. Cannot open file"},
        TextCase{"IOKindClose", IOException(IOException::KIND_CLOSE),
                 "An I/O problem has occurred. Cannot close file"},
        TextCase{"IOKindFind", IOException(IOException::KIND_FIND),
                 "An I/O problem has occurred. Cannot find file"},
        TextCase{"IOKindSix", IOException(6u), "An I/O problem has occurred. "},
        TextCase{"IOKindHuge", IOException(0xFFFFFFFFu), "An I/O problem has occurred. "},
        TextCase{"IOFile", IOException(kFile, IOException::KIND_OPEN),
                 "An I/O problem has occurred. Cannot open file C:\\img\\a.sid"},
        TextCase{"IOName", IOException("a.sid", IOException::KIND_READ), "Cannot read file a.sid"},
        TextCase{"IONameKindNone", IOException("a.sid", IOException::KIND_NONE), " a.sid"},
        TextCase{"DataFormat", DataFormatException(), "Invalid data format."},
        TextCase{"DataFormatDetail", DataFormatException("bad magic"),
                 "Invalid data format. bad magic"},
        TextCase{"UnsupportedVersion", UnsupportedVersionException("v9"),
                 "Unsupported version. v9"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(IOException, KeepsItsKind) {
  EXPECT_EQ(IOException().kind(), 0u);
  // A kind without a text of its own, such as 7, is still stored unchanged.
  EXPECT_EQ(IOException(7u).kind(), 7u);
  EXPECT_EQ(IOException(kFile, IOException::KIND_FIND).kind(), 5u);
  EXPECT_EQ(IOException("x", IOException::KIND_WRITE).kind(), 2u);
  const IOException original("x", IOException::KIND_CLOSE);
  const IOException copy(original);
  EXPECT_EQ(copy.kind(), 4u);
  EXPECT_STREQ(copy.message(), "Cannot close file x");
  // Equal texts at different addresses show that the copy has its own buffer.
  EXPECT_NE(copy.message(), original.message());
}

// The prefix and 5000 letters exceed the limit, so the text is cut to exactly kMaxTextLength. The
// cut falls at the end: the prefix and the start of the description survive.
TEST(InvalidArgumentException, KeepsWithinItsFormattingBuffer) {
  const std::string long_description(5000, 'x');
  const InvalidArgumentException e(long_description.c_str());
  const std::string text = text_of(e);
  ASSERT_EQ(text.size(), InvalidArgumentException::kMaxTextLength);
  // Searching backwards from position 0 can match only at the very start, so this is a starts-with
  // check.
  EXPECT_EQ(text.rfind("Invalid argument passed to function: x", 0), 0u);
}

// The same object is caught through its direct base and through the root class. Its text begins
// with its own lead alone, without the "Invalid data format." of the base.
TEST(UnsupportedVersionException, IsCaughtAsDataFormatAndAsException) {
  const char* detail = status_message(0x01000008);
  const std::string expected = std::string("Unsupported version. ") + detail;
  try {
    throw UnsupportedVersionException(detail);
  } catch (const DataFormatException& e) {
    EXPECT_EQ(text_of(e), expected);
  }
  try {
    throw UnsupportedVersionException(detail);
  } catch (const Exception& e) {
    EXPECT_EQ(text_of(e), expected);
  }
}

TEST(Exception, ThrownByValueTheCopiesKeepTheirText) {
  try {
    try {
      throw IOException("f.sid", IOException::KIND_READ);
    } catch (const Exception& caught) {
      const Exception sliced(caught);  // a sliced copy still owns the text
      EXPECT_STREQ(sliced.message(), "Cannot read file f.sid");
      EXPECT_NE(sliced.message(), caught.message());
      // A bare throw passes on the original object, so the outer handler still finds an
      // IOException with its kind. Throwing the caught reference by name would copy it as a plain
      // Exception, which that handler would miss.
      throw;
    }
  } catch (const IOException& e) {
    EXPECT_EQ(e.kind(), IOException::KIND_READ);
    EXPECT_STREQ(e.message(), "Cannot read file f.sid");
  }
}

}  // namespace
}  // namespace Orvex
