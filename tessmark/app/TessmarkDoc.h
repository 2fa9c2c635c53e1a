#pragma once
// One opened image of the rectification program: the format class chosen by the
// file's extension, the display bands, the role (1 master, 2 uncorrected, 0
// neither), the vector layers shown over it, and the program-wide state its role
// publishes (paths, master information) and clears again when it closes.
#include "platform/core/CommandTarget.h"
#include "platform/core/Document.h"
#include "tessmark/core/ImageFile.h"

#include <cstdint>
#include <memory>
#include <string>

class CLayers;
class CTessmarkApp;
class CVectorProps;

class CTessmarkDoc : public platform::CDocument, public platform::CCmdTarget {
public:
    enum Role { kNoRole = 0, kCorrected = 1, kUncorrected = 2 };
    enum class Format { None, Grid, Z9, Mrz, Tiff, Pct };

    explicit CTessmarkDoc(CTessmarkApp& app);
    ~CTessmarkDoc() override;

    // The extension of a path: from the last '.' of its file name, or empty.
    static std::string ExtensionOf(const std::string& path);
    // The format class of an extension, in any letter case.
    static Format FormatOf(const std::string& extension);

    // Reads the file, asks for the display bands where the format has several,
    // builds the display and takes the pending role. False after the message (the
    // Open command that asked for the role then drops the request).
    bool OnOpenDocument(const std::string& path);
    // Clears the role's program-wide state and frees the image.
    void OnCloseDocument();

    // Command 32862: pending requests and mosaic state cleared.
    void OnResetOpenState();
    // Command 32860: the vector properties window on this document's layers.
    void OnLoadVectors();
    // Asks for the three display bands (1, 2, 3, or 1 for bands the image lacks) and
    // gives them to the image; a band the image lacks is refused and asked again.
    // False on Cancel.
    bool AskDisplayBands();
    // Refills the GCP information window's grid when it is shown.
    void RefreshGcpGrid();

    tessmark::IImageFile* Image() const { return m_image.get(); }
    CLayers& Layers() const { return *m_layers; }
    CVectorProps& VectorProps() const { return *m_vectorProps; }
    CTessmarkApp& App() const { return m_app; }

    int m_role = kNoRole;
    std::uint8_t m_tiffBandsChosen = 0;
    std::uint8_t m_bandsChosen = 0;
    std::uint8_t m_lutMounted = 0;
    std::uint8_t m_overviewFlag = 0;
    std::uint8_t m_overviewMarkerFlag = 0;
    std::string m_extension;
    // The stretch's working table: "temp$lut.sys" in the user's settings folder.
    std::string m_lutFileName;
    Format m_format = Format::None;

private:
    void MapCommands();
    std::unique_ptr<tessmark::IImageFile> MakeImage(Format format);
    void TakeRole(const std::string& path);
    void ClearRole();

    CTessmarkApp& m_app;
    std::unique_ptr<tessmark::IImageFile> m_image;
    std::unique_ptr<CLayers> m_layers;
    // Goes before the layer list: its window holds the layers' styles.
    std::unique_ptr<CVectorProps> m_vectorProps;
    bool m_closed = false;
};
