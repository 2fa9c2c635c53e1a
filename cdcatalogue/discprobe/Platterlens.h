#pragma once
// The product CD information component, libDiscprobe.so, as a client program sees it.
// The library exports one C function, CreatePlatterlens; a Qt Widgets program loads
// it with QLibrary and talks to the object only through this interface:
//
//     QLibrary lib(folder + "/libDiscprobe.so");   // the folder of the programs
//     auto create = reinterpret_cast<discprobe::CreatePlatterlensFunction>(lib.resolve(discprobe::kFactoryName));
//     std::unique_ptr<discprobe::Platterlens> lens(create ? create() : nullptr);
//     if (lens && lens->showDialog() && !lens->filePath().isEmpty()) open(lens->filePath());
//
// showDialog() runs its windows modally on the caller's thread (which must be the one
// of the QApplication) and returns when the user closes them. Delete the object before
// the library is unloaded. The component reads the sheet database Gridlocus.db from
// the library's own folder.
#include <QString>

namespace discprobe {

class Platterlens {
public:
    virtual ~Platterlens() = default;

    // The imagery path of the last showDialog(); empty when the object is new, after
    // "CLOSE", or when nothing was located.
    virtual QString filePath() const = 0;
    virtual void setFilePath(const QString& path) = 0;

    // Empties filePath(), lets the user choose the CD, shows what it holds and sets
    // filePath() to its imagery file on "LOAD DATA". False stands for a failed call,
    // no CD read: no QApplication, no drive, the choice of CD cancelled, no product on
    // it, or its CD information text could not be opened; filePath() then stays empty.
    virtual bool showDialog() = 0;
};

using CreatePlatterlensFunction = Platterlens* (*)();
inline constexpr const char* kFactoryName = "CreatePlatterlens";

}  // namespace discprobe
