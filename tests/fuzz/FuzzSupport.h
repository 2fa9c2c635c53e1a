#pragma once
// What every fuzz target shares: message boxes answered without a word, a private
// folder for the files that readers open by name, and the hook that writes a target's
// seed inputs (run by scripts/fuzz.sh before fuzzing, from the test fixtures).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fuzz {

// Collects seed inputs into the folder given by the script.
class Seeds {
public:
    explicit Seeds(std::string folder) : m_folder(std::move(folder)) {}
    void Add(const std::string& name, const std::string& bytes);
    // Takes the bytes of a file a fixture wrote (see Scratch) as a seed.
    void AddFile(const std::string& name, const std::string& path);
    // A path in the process's own folder for a fixture to write to.
    std::string Scratch(const std::string& name) const;

private:
    std::string m_folder;
};

// When SKY_FUZZ_SEEDS names a folder: make(seeds into it), then the program ends.
// Call from LLVMFuzzerInitialize.
void RunSeedsIfAsked(const std::function<void(Seeds&)>& make);

// A folder of this process, made on first use and removed at exit.
const std::string& Folder();
// Writes the input to Folder()/name and returns its path.
std::string WriteInput(const std::string& name, const std::uint8_t* data, std::size_t size);
std::string ReadFile(const std::string& path);

// An input that reads "fifo:<name>" asks for a named pipe where a reader expects the
// file <name>; the name, or nothing for any other input. MakePipe makes that pipe in a
// folder of its own (never one WriteInput writes to) and returns its path. A reader
// that waits on it runs into the fuzzer's timeout.
std::optional<std::string> PipeAsked(const std::uint8_t* data, std::size_t size);
std::string MakePipe(const std::string& name);

// Every message box takes its first button; every file dialog answers Folder()/answer.
void Quiet(const std::string& answer = "answer.out");

// Little-endian integer of n bytes from the input, advancing it; 0 past its end.
std::uint32_t Take(const std::uint8_t*& data, std::size_t& size, int n);

}  // namespace fuzz
