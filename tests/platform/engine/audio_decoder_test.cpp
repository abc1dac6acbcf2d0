// The sound decoder on the shipped OGG files, whole, cut short and bent: every file either
// decodes to what it holds or is refused with a message naming it. Nothing a file says about
// its own length is trusted. The null device decodes the same way, so headless runs catch a
// broken clip as a windowed run would.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/audio/SoundDecoder.h"
#include "platform/engine/audio_clips.h"
#include "platform/engine/testing/HeadlessWorld.h"

namespace engine {
namespace {

const std::filesystem::path kSounds = std::filesystem::path(PARKING_ASSETS_DIR) / "Sounds";

std::vector<std::filesystem::path> ShippedOggs() {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(kSounds))
    if (e.path().extension() == ".ogg") out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

Result<std::unique_ptr<SoundDecoder>> OpenBytes(std::string bytes, const std::string& name) {
  return SoundDecoder::Open(std::make_shared<const std::string>(std::move(bytes)), name);
}

// --- OGG pages, to bend a file and keep it well formed -----------------------------------------

std::vector<size_t> PageOffsets(const std::string& b) {
  std::vector<size_t> out;
  size_t at = 0;
  while (at + 27 <= b.size() && b.compare(at, 4, "OggS") == 0) {
    out.push_back(at);
    const size_t segments = static_cast<unsigned char>(b[at + 26]);
    size_t size = 27 + segments;
    for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(b[at + 27 + i]);
    at += size;
  }
  return out;
}

// The page checksum (CRC-32, polynomial 0x04c11db7, over the page with its checksum zeroed).
void FixChecksum(std::string& b, size_t page) {
  const size_t segments = static_cast<unsigned char>(b[page + 26]);
  size_t size = 27 + segments;
  for (size_t i = 0; i < segments; ++i) size += static_cast<unsigned char>(b[page + 27 + i]);
  for (int i = 0; i < 4; ++i) b[page + 22 + static_cast<size_t>(i)] = 0;
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= static_cast<uint32_t>(static_cast<unsigned char>(b[page + i])) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
  }
  for (int i = 0; i < 4; ++i) b[page + 22 + static_cast<size_t>(i)] = static_cast<char>((crc >> (8 * i)) & 0xff);
}

void SetGranule(std::string& b, size_t page, uint64_t granule) {
  for (int i = 0; i < 8; ++i) b[page + 6 + static_cast<size_t>(i)] = static_cast<char>((granule >> (8 * i)) & 0xff);
  FixChecksum(b, page);
}

// The identification header is the first packet of the first page: "\x01vorbis", a 4-byte
// version, then the channel count and the sample rate.
size_t IdentificationHeader(const std::string& b) { return 27 + static_cast<unsigned char>(b[26]); }

// --- Tests ----------------------------------------------------------------------------------

TEST(SoundDecoder, EveryShippedOggDecodesToTheLengthItDeclares) {
  const auto files = ShippedOggs();
  ASSERT_GE(files.size(), 17u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    auto decoder = SoundDecoder::OpenFile(file);
    ASSERT_TRUE(decoder) << decoder.error();
    const uint64_t declared = (*decoder)->declaredFrames();
    auto sound = DecodeAll(**decoder);
    ASSERT_TRUE(sound) << sound.error();
    EXPECT_EQ(sound->frames(), declared);
    EXPECT_EQ(sound->frequency, 44100);
    // Going back to the start gives the same samples again (a looping stream relies on it).
    ASSERT_TRUE((*decoder)->Rewind());
    std::vector<int16_t> again(4096 * static_cast<size_t>(sound->channels));
    auto got = (*decoder)->Read(again);
    ASSERT_TRUE(got && *got > 0);
    EXPECT_TRUE(std::equal(again.begin(), again.begin() + static_cast<long>(*got * static_cast<size_t>(sound->channels)),
                           sound->samples.begin()));
  }
}

TEST(SoundDecoder, AFileCutShortAnywhereIsRefusedWithItsName) {
  for (const auto& file : ShippedOggs()) {
    const std::string whole = testing::ReadBytes(file);
    for (double part : {0.0, 0.001, 0.1, 0.25, 0.5, 0.75, 0.99}) {
      const size_t cut = std::min(whole.size() - 1, static_cast<size_t>(static_cast<double>(whole.size()) * part));
      SCOPED_TRACE(file.filename().string() + " cut at " + std::to_string(cut));
      auto decoder = OpenBytes(whole.substr(0, cut), file.filename().string());
      ASSERT_FALSE(decoder);
      EXPECT_NE(decoder.error().find(file.filename().string()), std::string::npos) << decoder.error();
    }
    // One byte short is cut short too.
    EXPECT_FALSE(OpenBytes(whole.substr(0, whole.size() - 1), "x"));
  }
}

TEST(SoundDecoder, ADeclaredLengthDecidesNothing) {
  // The last page's granule position is the length a file declares. A huge one (as an unknown
  // length was once reported) and a tiny one both decode to what the file holds.
  const std::string whole = testing::ReadBytes(kSounds / "horn.ogg");
  const std::vector<size_t> pages = PageOffsets(whole);
  ASSERT_GT(pages.size(), 2u);
  const auto truth = DecodeAll(**SoundDecoder::OpenFile(kSounds / "horn.ogg"));
  ASSERT_TRUE(truth);
  for (uint64_t granule : {uint64_t{0xffffffffffffffffull}, uint64_t{0xfffffffeull}, uint64_t{1}, uint64_t{0}}) {
    SCOPED_TRACE("declared " + std::to_string(granule));
    std::string bent = whole;
    SetGranule(bent, pages.back(), granule);
    auto decoder = OpenBytes(bent, "horn.ogg");
    ASSERT_TRUE(decoder) << decoder.error();
    auto sound = DecodeAll(**decoder);
    ASSERT_TRUE(sound) << sound.error();
    // Only the last packet depends on the declared end (it may be trimmed to it or not).
    EXPECT_NEAR(static_cast<double>(sound->frames()), static_cast<double>(truth->frames()), 2048.0);
  }
}

TEST(SoundDecoder, BadHeadersAndJunkAreRefusedWithAReason) {
  const std::string whole = testing::ReadBytes(kSounds / "hit.ogg");
  const size_t id = IdentificationHeader(whole);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases = {{"empty", ""}, {"text", "not a sound at all"}, {"capture pattern only", "OggS"},
                             {"RIFF without WAVE data", "RIFF\x04\0\0\0WAVE"}};
  for (int channels : {0, 3, 255}) {
    std::string b = whole;
    b[id + 11] = static_cast<char>(channels);
    FixChecksum(b, 0);
    cases.push_back({"channels", b});
  }
  for (uint32_t rate : {0u, 7u, 0xffffffffu}) {
    std::string b = whole;
    for (int i = 0; i < 4; ++i) b[id + 12 + static_cast<size_t>(i)] = static_cast<char>((rate >> (8 * i)) & 0xff);
    FixChecksum(b, 0);
    cases.push_back({"sample rate", b});
  }
  // The comment header (second page) with more comments, or a longer vendor name, than it holds.
  const size_t comments = PageOffsets(whole)[1];
  const size_t packet = comments + 27 + static_cast<unsigned char>(whole[comments + 26]);
  const uint32_t vendor = static_cast<unsigned char>(whole[packet + 7]) | static_cast<unsigned char>(whole[packet + 8]) << 8;
  for (uint32_t count : {0x7fffffffu, 0xffffffffu, 5000u}) {
    std::string b = whole;
    for (int i = 0; i < 4; ++i) b[packet + 11 + vendor + static_cast<size_t>(i)] = static_cast<char>((count >> (8 * i)) & 0xff);
    FixChecksum(b, comments);
    cases.push_back({"comment count", b});
  }
  {
    std::string b = whole;
    b[packet + 10] = '\x7f';  // vendor name of about 2 GB
    FixChecksum(b, comments);
    cases.push_back({"vendor length", b});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto decoder = OpenBytes(c.bytes, "bent.ogg");
    ASSERT_FALSE(decoder);
    EXPECT_NE(decoder.error().find("bent.ogg"), std::string::npos) << decoder.error();
  }
}

TEST(SoundDecoder, ScrambledAudioDataNeverCrashesTheDecoder) {
  // Bytes changed inside the audio pages (checksums made to match, so the decoder reads them):
  // each file decodes to something bounded or is refused, never more than it could hold.
  std::mt19937 random(7);
  for (const char* name : {"hit.ogg", "level_failed.ogg", "engine_loop.ogg"}) {
    const std::string whole = testing::ReadBytes(kSounds / name);
    const std::vector<size_t> pages = PageOffsets(whole);
    for (int round = 0; round < 40; ++round) {
      std::string b = whole;
      for (size_t p = 2; p < pages.size(); ++p) {
        const size_t end = p + 1 < pages.size() ? pages[p + 1] : b.size();
        const size_t body = pages[p] + 27 + static_cast<unsigned char>(b[pages[p] + 26]);
        for (int k = 0; k < 1 + round % 8 && body < end; ++k)
          b[body + random() % (end - body)] = static_cast<char>(random());
        FixChecksum(b, pages[p]);
      }
      auto decoder = OpenBytes(b, name);
      if (!decoder) continue;
      auto sound = DecodeAll(**decoder, 10.0);
      if (sound) {
        EXPECT_LE(sound->seconds(), 10.0f) << name;
      }
    }
  }
}

TEST(SoundDecoder, WavDataIsReadNoFurtherThanTheFileHolds) {
  testing::TempDir dir;
  ASSERT_TRUE(testing::WriteTone(dir.path() / "tone.wav", 0.25, 440, 22050, 2));
  std::string b = testing::ReadBytes(dir.path() / "tone.wav");
  for (int i = 0; i < 4; ++i) b[40 + static_cast<size_t>(i)] = '\xff';  // the data chunk claims 4 GB
  auto sound = DecodeAll(**OpenBytes(b.substr(0, b.size() - 1001), "tone.wav"));
  ASSERT_TRUE(sound) << sound.error();
  EXPECT_EQ(sound->frames(), (b.size() - 1001 - 44) / 4);
}

// --- The same decoding in a headless world --------------------------------------------------

TEST(ClipDecoding, ACutClipIsOneWarningAndTheRestPlay) {
  testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "Sounds");
  for (const char* name : {"hit.ogg", "park.ogg", "menu_music.ogg"}) {
    std::string b = testing::ReadBytes(kSounds / name);
    if (std::string(name) != "park.ogg") b.resize(b.size() / 2);
    testing::WriteBytes(assets.path() / "Sounds" / name, b);
  }
  testing::HeadlessWorld::Options options;
  testing::CopyShippedSettings(assets.path());
  options.assetsDir = assets.path();
  testing::HeadlessWorld hw(options);
  for (int asked = 0; asked < 3; ++asked) {
    EXPECT_EQ(Resources::LoadAudioClip("Sounds/hit"), nullptr);
    EXPECT_EQ(Resources::LoadAudioClip("Sounds/menu_music"), nullptr);
  }
  EXPECT_EQ(hw.log().Count(LogLevel::Warning), 2) << "one warning per broken clip, however often asked";
  EXPECT_TRUE(hw.log().Contains("Sounds/hit", LogLevel::Warning));
  EXPECT_TRUE(hw.log().Contains("menu_music.ogg", LogLevel::Warning));

  auto park = Resources::LoadAudioClip("Sounds/park");
  ASSERT_NE(park, nullptr);
  auto* source = hw.world().CreateGameObject("Speaker")->AddComponent<AudioSource>();
  source->SetClip(park);
  source->Play();
  EXPECT_TRUE(source->isPlaying());
  EXPECT_EQ(hw.log().Count(LogLevel::Warning), 2);
}

TEST(ClipDecoding, AShortClipIsDecodedWhenFirstPlayedAndKeepsItsDecodedLength) {
  // hit.ogg declares 5 s here but holds 0.35 s: until it plays, only its headers were read.
  testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "Sounds");
  std::string b = testing::ReadBytes(kSounds / "hit.ogg");
  SetGranule(b, PageOffsets(b).back(), 5 * 44100);
  testing::WriteBytes(assets.path() / "Sounds" / "hit.ogg", b);
  testing::HeadlessWorld::Options options;
  testing::CopyShippedSettings(assets.path());
  options.assetsDir = assets.path();
  testing::HeadlessWorld hw(options);
  auto clip = Resources::LoadAudioClip("Sounds/hit");
  ASSERT_NE(clip, nullptr);
  EXPECT_FALSE(clip->streamed);
  EXPECT_FLOAT_EQ(clip->length, 5.0f) << "nothing decoded yet";
  auto* source = hw.world().CreateGameObject("Speaker")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->Play();
  EXPECT_NEAR(clip->length, 15435 / 44100.0f, 0.03f);
  hw.StepSeconds(0.5);
  EXPECT_FALSE(source->isPlaying()) << "it ends when its samples do";
}

TEST(ClipDecoding, ClipsNobodyPlayedAreDecodedInTheFramesAfterTheFirst) {
  testing::TempDir assets;
  std::filesystem::create_directories(assets.path() / "Sounds");
  std::string b = testing::ReadBytes(kSounds / "hit.ogg");
  SetGranule(b, PageOffsets(b).back(), 5 * 44100);
  testing::WriteBytes(assets.path() / "Sounds" / "hit.ogg", b);
  testing::HeadlessWorld::Options options;
  testing::CopyShippedSettings(assets.path());
  options.assetsDir = assets.path();
  testing::HeadlessWorld hw(options);
  auto clip = Resources::LoadAudioClip("Sounds/hit");
  ASSERT_NE(clip, nullptr);
  hw.Step(2);
  EXPECT_FLOAT_EQ(clip->length, 5.0f) << "the first frames decode nothing";
  hw.Step(10);
  EXPECT_NEAR(clip->length, 15435 / 44100.0f, 0.03f);
}

}  // namespace
}  // namespace engine
