#pragma once
// What the document does beyond holding its record: opening and closing, the
// commands of its message map, and the services that the views call (the band
// choice, the status-bar text). One object per open document, created with it by the
// application and on the command road right after the document's views.
#include "platform/core/CommandTarget.h"

#include <string>

class CSkyloomDoc;

class CSkyloomDocCommands : public platform::CCmdTarget {
public:
    explicit CSkyloomDocCommands(CSkyloomDoc& doc);
    ~CSkyloomDocCommands() override;

    // The commands object of a document, or null when it has none.
    static CSkyloomDocCommands* Of(const CSkyloomDoc* doc);
    CSkyloomDoc& Doc() const { return m_doc; }

    // Records the file from the pending open strings; reads nothing. False refuses it.
    bool OnOpenDocument(const std::string& path);
    // Destroys the owned dialogs' windows and frees them (the application then
    // closes the document's windows and deletes the document).
    void OnCloseDocument();

    // Text of a pane of the main frame's status bar; 1.
    int SetStatusText(int pane, const std::string& text);

    // Commands of the message map.
    void OnChangeBands();
    void OnRefresh();
    void OnProjectionInfo();
    void OnImageCoords();
    void OnGeocodedCoords();
    void OnUseTracker();
    void OnHelp();
    void OnFileClose();
    void OnRawValues();
    void OnEnhancedValues();
    void OnPixelGrabber();
    void OnShowProfiler();
    void OnVectorProperties();

    // Says why the Crop command of either view does nothing for this document: a
    // format that is not cropped, or no area of interest (the tracker is off).
    void SayWhyNoCrop() const;

    void OnUpdateImageCoords(platform::CCmdUI& ui) const;
    void OnUpdateGeocodedCoords(platform::CCmdUI& ui) const;
    void OnUpdateUseTracker(platform::CCmdUI& ui) const;
    void OnUpdateRawValues(platform::CCmdUI& ui) const;
    void OnUpdateEnhancedValues(platform::CCmdUI& ui) const;

private:
    void MapCommands();
    void FillLoadTool();

    CSkyloomDoc& m_doc;
};
