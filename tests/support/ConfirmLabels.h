#pragma once

// What the two buttons of a yes/no window say: the text of the label-sheet cell each button's
// lit and dim label pictures show, read from the sheet's source under assets/.

#include <string>
#include <vector>

#include "graphic/Flitmark/ImageCast.h"
#include "graphic/FlitmarkCastOps.h"
#include "menu/InternetMenuPopupWithYesOrNo.h"
#include "support/PictureTexts.h"

// The label sheet's texts of a window archive ("menu/window02_popup.narc"), one a cell.
inline std::vector<std::string> confirmLabelSheet(const char* testSource, const std::string& archive)
{
    const std::string stem = archive.substr(archive.rfind('/') + 1, archive.size() - archive.rfind('/') - 6);
    return pictureTexts(assetSourceFolder(testSource) + archive + "/01-" + stem + ".texpack/popup_labels.dds.svg");
}

// The label a button shows; "" when its pictures are missing, out of the sheet or disagree.
inline std::string confirmButtonLabel(const InternetMenuPopupWithYesOrNo& popup, int button,
                                      const std::vector<std::string>& sheet)
{
    std::string shown[2];
    int k = 0;
    for (const char* name : {"window02_button_logo_on", "window02_button_logo_off"}) {
        const auto* image = Flitmark::asImageCast(flitFindCast(popup.buttonLayers[button], name).get());
        const int cell = image ? image->cropIndex(0) : -1;
        shown[k++] = cell >= 0 && size_t(cell) < sheet.size() ? sheet[size_t(cell)] : "";
    }
    return shown[0] == shown[1] ? shown[0] : "";
}
