#pragma once
// One open GeoTIFF, read or written: its basic tags, first tie point, pixel scale,
// GeoKeys, normalised projection definition and a text header report. A derivative
// is opened for writing from an object open for reading on its source and inherits
// the source's tags, georeference, keys and tile layout. Pixels are moved by the
// callers through m_tif.
//
// Not copyable: one object owns its handles, and only Close or the destructor
// releases them.
#include "raster/core/TiffHandles.h"

#include <geo_normalize.h>
#include <geotiff.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One GeoKey as the file read holds it: only its first value.
struct GeoKeyValue {
    bool present = false;
    std::uint16_t code = 0;  // SHORT keys
    double value = 0.0;      // DOUBLE keys
};

// The 41 GeoKeys that are read and copied, in their fixed order.
struct GeoKeyDef {
    geokey_t id;
    tagtype_t type;  // TYPE_SHORT or TYPE_DOUBLE
};
inline constexpr std::size_t kGeoKeyCount = 41;
extern const std::array<GeoKeyDef, kGeoKeyCount> kGeoKeyDefs;

struct GeoKeySet {
    std::array<GeoKeyValue, kGeoKeyCount> keys{};

    // The entry of a key of the table, or null for any other key.
    const GeoKeyValue* Find(geokey_t id) const;
    GeoKeyValue* Find(geokey_t id);
    std::size_t PresentCount() const;
};

class CTiffStructure {
public:
    CTiffStructure();
    virtual ~CTiffStructure();
    CTiffStructure(const CTiffStructure&) = delete;
    CTiffStructure& operator=(const CTiffStructure&) = delete;

    // Shows "failure in opening tif file\n" or "failed in GTIFNew\n", with the file and
    // the reason, and returns false when the file or its key set cannot be opened. A
    // file whose GeoKey directory cannot be read is opened without its keys, and
    // m_keysDropped says why (the caller decides whether to tell the user).
    bool OpenForRead(const std::string& path);
    // Creates (or truncates) the file and copies the source's tags and keys into it.
    // The source must be open for reading. The file is a BigTIFF when the output needs
    // it (raster::TiffWriteMode): an image of the source's size, of `samplesPerPixel`
    // samples of `bitsPerSample` each where the caller changes them, else of the
    // source's.
    bool OpenForWrite(const std::string& path, const CTiffStructure& source, std::uint16_t samplesPerPixel = 0,
                      std::uint16_t bitsPerSample = 0);
    bool CopyFrom(const CTiffStructure& source);

    bool ReadTagsAndKeys(TIFF* tif, GTIF* gtif);
    bool CopyTagsAndKeys(TIFF* srcTif, GTIF* srcGtif, TIFF* dstTif, GTIF* dstGtif);
    bool WriteTagsAndKeys(TIFF* tif, GTIF* gtif);
    // Every GeoKey of the source with all its values, ASCII citations included (the
    // 41 keys above keep only a first value and no citation), then the suite's own
    // citation. For a derivative whose keys WriteTagsAndKeys has set. A key that
    // cannot be written in the type it is stored in is left out and noted in
    // m_keysLeftOut.
    bool CopyEveryKey(GTIF* source, GTIF* dst);

    bool BuildHeaderReport();
    // With show set, hands the report to the installed viewer first.
    std::string GetHeaderReport(bool show);

    // Writes the keys of a file open for writing, frees them and closes the file.
    // False when the keys or the directory could not be written. Safe to call twice.
    bool Close();

    // The information window that shows a report (installed by the GUI).
    using ReportViewer = std::function<void(const std::string& text)>;
    static void SetReportViewer(ReportViewer viewer);

    // True when libtiff can write files with this compression.
    static bool CanEncode(std::uint16_t compression);

    std::string m_path;
    bool m_writing = false;
    GTIFDefn m_defn{};
    bool m_defnValid = false;
    std::vector<double> m_tiePoints;   // ModelTiepointTag: raster I, J, K, model X, Y, Z per point
    std::vector<double> m_pixelScale;  // ModelPixelScaleTag: ScaleX, ScaleY, ScaleZ
    GeoKeySet m_keys;
    std::vector<std::string> m_keysLeftOut;  // keys of the source the last copy left out, why
    std::string m_keysDropped;               // why a file read was read without its GeoKeys
    std::string m_report;
    std::uint32_t m_rows = 0;
    std::uint32_t m_cols = 0;
    std::uint16_t m_bitsPerSample = 0;
    std::uint16_t m_samplesPerPixel = 1;
    std::uint16_t m_sampleFormat = 1;
    std::uint16_t m_planarConfig = 0;
    std::uint16_t m_photometric = 1;
    std::optional<std::uint16_t> m_orientation;
    bool m_tiled = false;
    std::uint16_t m_compression = 0;
    double m_topLeftY = 0.0;
    double m_topLeftX = 0.0;
    double m_xResolution = 1.0;
    double m_yResolution = 1.0;
    double m_pixelSizeX = 1.0;
    double m_pixelSizeY = 1.0;
    std::uint32_t m_tileWidth = 0;
    std::uint32_t m_tileLength = 0;
    std::uint32_t m_rowsPerStrip = 0;  // RowsPerStrip (278) of a stripped file, 0 when absent
    std::vector<std::uint16_t> m_extraSamples;  // ExtraSamples (338), empty when absent
    raster::TiffPtr m_tif;
    raster::GtifPtr m_gtif;            // declared after m_tif: freed before the file closes
    std::array<std::vector<std::uint16_t>, 3> m_colorMap;  // red, green, blue

private:
    void ReadBasicTags(TIFF* tif);
    void ReadGeoreference(TIFF* tif);
    void ReadKeys(GTIF* gtif);
    void WriteBasicTags(TIFF* tif);
    void WriteGeoreference(TIFF* tif);
    void WriteKeys(GTIF* gtif);
    bool BuildReport(GTIF* gtif);
    std::optional<std::string> ProjectionText(GTIF* gtif);
};
