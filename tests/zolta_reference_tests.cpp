// ZOLTA against a small reference written straight from the description of the program:
// one buffer of n + 2,048 zero bytes, chunks of 2,048 bytes read behind the carried tail,
// every position 0 .. k compared byte by byte. Random files and patterns, with the pattern
// planted across chunk borders, in bytes 80h-FFh and next to bytes that differ from it by
// 20h without being the other case of a letter.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "zolta/search.h"
#include "zolta_test_support.h"

namespace zolta {
namespace {

using namespace zolta::testing;

unsigned char upper(unsigned char byte) { return byte >= 'a' && byte <= 'z' ? byte - 32 : byte; }

int referenceZolta(const std::string& pattern, const std::string& fileName) {
    constexpr std::size_t chunk = 2048;
    const std::size_t n = pattern.size();
    std::vector<unsigned char> buffer(n + chunk, 0);
    std::FILE* const file = std::fopen(fileName.c_str(), "rb");
    if (file == nullptr) return 0;
    int found = 0;
    while (found == 0) {
        const std::size_t k = std::fread(buffer.data() + n, 1, chunk, file);
        if (k == 0) break;
        for (std::size_t position = 0; position <= k && found == 0; ++position) {
            std::size_t index = 0;
            while (index < n && upper(buffer[position + index]) == upper(static_cast<unsigned char>(pattern[index]))) {
                ++index;
            }
            if (index == n) found = 1;
        }
        std::memmove(buffer.data(), buffer.data() + k, n);
    }
    std::fclose(file);
    return found;
}

// Letters in both cases, the bytes 20h away from letters that are not letters, their
// neighbours in 80h-FFh, and a few others.
const std::vector<std::string> alphabets = {
    "aAbBzZ",
    "@`[{]}^~\\|_\x7f",
    "\xE4\xC4\xC1\xE1\xDA\xFA\x80\xFF\xA0",
    "aA@`[{zZ\xE1\xC1",
    "aaaaab",
};

struct RandomCase {
    std::string pattern;
    std::string content;
};

class CaseMaker {
public:
    explicit CaseMaker(unsigned seed) : generator_(seed) {}

    RandomCase make() {
        const std::string& alphabet = alphabets[pick(alphabets.size())];
        RandomCase result;
        if (pick(4) == 0) {
            periodic(result, alphabet);
        } else {
            result.pattern = randomText(patternLength(), alphabet, false);
            result.content = randomText(contentSize(), alphabet, pick(4) == 0);
        }
        if (pick(5) < 3) plant(result);
        return result;
    }

private:
    std::size_t pick(std::size_t count) { return std::uniform_int_distribution<std::size_t>(0, count - 1)(generator_); }

    std::size_t patternLength() {
        static constexpr std::size_t lengths[] = {1, 2, 3, 4, 5, 7, 8, 15, 16, 17, 18, 31, 32, 33, 64, 100, 3000};
        return lengths[pick(std::size(lengths))];
    }

    std::size_t contentSize() {
        switch (pick(5)) {
            case 0: return pick(100);
            case 1: return (1 + pick(4)) * 2048 + pick(80) - 40;
            case 2: return chunkSize + pick(8000) - 4000;
            default: return pick(20000);
        }
    }

    // A short piece repeated in the file, and the pattern the same repetition with one byte
    // changed: nearly every position begins a long partial match.
    void periodic(RandomCase& result, const std::string& alphabet) {
        const std::string piece = randomText(1 + pick(3), alphabet, false);
        const std::size_t size = contentSize();
        while (result.content.size() < size) result.content += piece;
        result.content.resize(size);
        const std::size_t length = patternLength();
        while (result.pattern.size() < length) result.pattern += piece;
        result.pattern.resize(length);
        result.pattern[pick(length)] = alphabet[pick(alphabet.size())];
    }

    // The pattern holds no zero byte, as a command-line argument cannot; the file may.
    std::string randomText(std::size_t size, const std::string& alphabet, bool withZeros) {
        std::string text;
        for (std::size_t index = 0; index < size; ++index) {
            text += withZeros && pick(50) == 0 ? '\0' : alphabet[pick(alphabet.size())];
        }
        return text;
    }

    // The pattern with its letters in random case, sometimes one byte changed to the byte
    // 20h away (a near miss unless it is a letter), at a random place or across a border.
    void plant(RandomCase& result) {
        std::string copy = result.pattern;
        for (char& character : copy) {
            if (pick(2) == 0 && ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z'))) {
                character = static_cast<char>(character ^ 0x20);
            }
        }
        if (pick(3) == 0) copy[pick(copy.size())] ^= 0x20;
        if (copy.size() > result.content.size()) result.content.resize(copy.size(), '.');
        const std::size_t last = result.content.size() - copy.size();
        std::size_t at = pick(last + 1);
        const std::size_t border = pick(2) == 0 ? 2048 * (1 + pick(4)) : chunkSize;
        if (pick(2) == 0 && border > 0 && copy.size() > 1) {
            const std::size_t before = 1 + pick(copy.size() - 1);  // bytes in front of the border
            if (border >= before && border - before <= last) at = border - before;
        } else if (pick(4) == 0) {
            at = last;
        }
        result.content.replace(at, copy.size(), copy);
    }

    std::mt19937 generator_;
};

TEST(ZoltaReference, RandomCasesGiveTheReferenceExitCode) {
    const TemporaryDirectory directory;
    const fs::path file = directory.path() / "data.bin";
    CaseMaker maker(81);
    int found = 0;
    for (int round = 0; round < 400; ++round) {
        const RandomCase randomCase = maker.make();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << randomCase.content;
        const int expected = referenceZolta(randomCase.pattern, file.string());
        found += expected;
        const std::vector<std::string> arguments = {randomCase.pattern, file.string()};
        SCOPED_TRACE("round " + std::to_string(round) + ", pattern of " + std::to_string(randomCase.pattern.size()) +
                     " bytes, file of " + std::to_string(randomCase.content.size()));
        ASSERT_EQ(runLibrary(arguments, 2048).exitCode, expected);
        ASSERT_EQ(runLibrary(arguments, chunkSize).exitCode, expected);
        if (round % 5 == 0) {
            ASSERT_EQ(runProgram(arguments, directory.path()).exitCode, expected);
        }
    }
    // Both answers occur often enough to mean something.
    EXPECT_GT(found, 100);
    EXPECT_LT(found, 300);
}

}  // namespace
}  // namespace zolta
