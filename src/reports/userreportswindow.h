#pragma once
// The User Defined Reports window: the report templates of the user's own
// ("User*.rpt" in the program's folder). Choosing one puts its file name in
// the Report box of the Print Options window and closes the window.

#include <QDialog>

class QComboBox;
class QListWidget;

namespace reports {

class UserReportsWindow : public QDialog {
    Q_OBJECT
public:
    // reportBox: the Report box the chosen name goes into.
    explicit UserReportsWindow(QComboBox* reportBox, QWidget* parent = nullptr);

    // The OK button and the menu item Ok: the selected file, if any, is the choice.
    void choose();

private:
    QComboBox* m_reportBox;
    QListWidget* m_reportList;
};

// The names of the user's templates in the program's folder, sorted by name.
QStringList userReportFiles();

} // namespace reports
