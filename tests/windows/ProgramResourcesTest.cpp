// The resources of the program file itself, as Windows reads them: the page scripts under their
// names in language 1051, the version information, the manifest and the icon.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr WORD kSlovak = 1051;

// The script file as the build carries it: the puzzle-site domain written where the file names
// the setting.
std::string FileBytes(const std::string& relative) {
  std::ifstream in(std::string(BRISVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  const std::string slot = "@BRISVANE_PUZZLE_DOMAIN@";
  const std::string domain = BRISVANE_PUZZLE_DOMAIN;
  for (size_t at = text.find(slot); at != std::string::npos; at = text.find(slot, at + domain.size())) {
    text.replace(at, slot.size(), domain);
  }
  return text;
}

class ProgramResources : public ::testing::Test {
 protected:
  void SetUp() override {
    FModule = LoadLibraryExA(BRISVANE_PROGRAM, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(FModule, nullptr) << "cannot open " << BRISVANE_PROGRAM << ": " << GetLastError();
  }
  void TearDown() override {
    if (FModule) FreeLibrary(FModule);
  }

  // The bytes of one resource, or nothing when it is not there.
  std::optional<std::string> Resource(LPCWSTR type, LPCWSTR name, WORD language) const {
    HRSRC info = FindResourceExW(FModule, type, name, language);
    if (!info) return std::nullopt;
    HGLOBAL data = LoadResource(FModule, info);
    if (!data) return std::nullopt;
    return std::string(static_cast<const char*>(LockResource(data)), SizeofResource(FModule, info));
  }

  std::vector<WORD> Languages(LPCWSTR type, LPCWSTR name) const {
    std::vector<WORD> languages;
    EnumResourceLanguagesW(
        FModule, type, name,
        [](HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) -> BOOL {
          reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&languages));
    return languages;
  }

  HMODULE FModule = nullptr;
};

TEST_F(ProgramResources, PageScriptsAreRawDataInLanguage1051AsTheirFilesHoldThem) {
  const struct {
    const wchar_t* name;
    const char* file;
  } cases[] = {
      {L"I18N", "scripts/solver/i18n.js"},
      {L"CORE", "scripts/solver/core.js"},
      {L"SOLVER", "scripts/solver/solver.js"},
      {L"JIGIDIHELPER", "scripts/helper/helper.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string expected = FileBytes(c.file);
    ASSERT_FALSE(expected.empty());
    // A lookup falls back to other languages, so ask which ones the resource is stored under.
    EXPECT_EQ(Languages(RT_RCDATA, c.name), std::vector<WORD>{kSlovak});
    const auto data = Resource(RT_RCDATA, c.name, kSlovak);
    ASSERT_TRUE(data) << "no RT_RCDATA resource of that name";
    EXPECT_EQ(*data, expected);
  }
}

TEST_F(ProgramResources, VersionInformationNamesProductAndMaker) {
  const DWORD size = GetFileVersionInfoSizeA(BRISVANE_PROGRAM, nullptr);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoA(BRISVANE_PROGRAM, 0, size, block.data()));
  const struct {
    const wchar_t* key;
    const wchar_t* expected;
  } cases[] = {
      {L"\\StringFileInfo\\040904B0\\ProductName", L"Brisvane"},
      {L"\\StringFileInfo\\040904B0\\CompanyName", L"Quorvex"},
      {L"\\StringFileInfo\\040904B0\\OriginalFilename", L"brisvane.exe"},
  };
  for (const auto& c : cases) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), c.key, &value, &length)) << c.expected;
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(value)), c.expected);
  }
}

TEST_F(ProgramResources, ManifestAsksForDpiAwarenessCommonControlsAndNoElevation) {
  const auto manifest = Resource(RT_MANIFEST, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_TRUE(manifest);
  const char* expected[] = {
      ">PerMonitorV2, PerMonitor</dpiAwareness>",
      ">true/pm</dpiAware>",
      "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
      "level=\"asInvoker\"",
      "{e2011457-1546-43c5-a5fe-008deee3d3f0}",  // Vista
      "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
      "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
      "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
      "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10
  };
  for (const char* text : expected) EXPECT_NE(manifest->find(text), std::string::npos) << text;
}

// The icon made from packaging/brisvane.svg at build time: the file's first icon group, with the
// sizes the shell asks for, the large one kept as PNG.
TEST_F(ProgramResources, IconGroupHoldsEverySizeTheShellAsks) {
  const auto group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_TRUE(group);
#pragma pack(push, 2)
  struct TEntry {
    BYTE Width, Height, Colors, Reserved;
    WORD Planes, BitCount;
    DWORD Bytes;
    WORD Id;
  };
#pragma pack(pop)
  ASSERT_GE(group->size(), 6u);
  const WORD count = *reinterpret_cast<const WORD*>(group->data() + 4);
  ASSERT_EQ(group->size(), 6u + count * sizeof(TEntry));
  std::vector<int> sizes;
  for (WORD i = 0; i < count; ++i) {
    TEntry entry;
    std::memcpy(&entry, group->data() + 6 + i * sizeof(TEntry), sizeof entry);
    const int size = entry.Width ? entry.Width : 256;
    sizes.push_back(size);
    const auto image = Resource(RT_ICON, MAKEINTRESOURCEW(entry.Id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_TRUE(image) << size;
    EXPECT_EQ(image->size(), entry.Bytes) << size;
    if (size == 256) {
      EXPECT_EQ(image->substr(1, 3), "PNG");
    }
  }
  EXPECT_EQ(sizes, (std::vector<int>{16, 20, 24, 32, 40, 48, 64, 256}));

  // Windows picks an image of the size it asks for: what the taskbar and the caption show.
  for (const int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(FModule, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
}

}  // namespace
