#include "ui/filedialog.h"

#include "ui/modal.h"

#include <QFileDialog>

namespace ui {

namespace {

QStringList runDialog(QWidget* parent, const FileRequest& request)
{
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
    case FileRequest::Kind::OpenMany:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.selected.isEmpty())
        dialog.selectFile(request.selected);
    if (!request.acceptLabel.isEmpty())
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
    if (!runModal(dialog))
        return {};
    return dialog.selectedFiles();
}

} // namespace

QString chooseFile(QWidget* parent, const FileRequest& request)
{
    if (FileDialogRecorder::active()) {
        FileDialogRecorder::record(request);
        return FileDialogRecorder::next().value_or(QString());
    }
    return runDialog(parent, request).value(0);
}

QStringList chooseFiles(QWidget* parent, FileRequest request)
{
    request.kind = FileRequest::Kind::OpenMany;
    if (FileDialogRecorder::active()) {
        FileDialogRecorder::record(request);
        const QString answer = FileDialogRecorder::next().value_or(QString());
        return answer.isEmpty() ? QStringList() : answer.split(u'\n');
    }
    return runDialog(parent, request);
}

} // namespace ui
