#include "ui/filedialog.h"

#include "ui/modal.h"

#include <QFileDialog>

namespace ui {

QString chooseFile(QWidget* parent, const FileRequest& request)
{
    if (FileDialogRecorder::active()) {
        FileDialogRecorder::record(request);
        return FileDialogRecorder::next().value_or(QString());
    }
    QFileDialog dialog(parent, request.caption, request.dir, request.filter);
    if (!request.objectName.isEmpty()) {
        dialog.setObjectName(request.objectName);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
    }
    switch (request.kind) {
    case FileRequest::Kind::Open:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileRequest::Kind::Save:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case FileRequest::Kind::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.selected.isEmpty())
        dialog.selectFile(request.selected);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!runModal(dialog) || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

} // namespace ui
