#pragma once
// The Search Options window: one or two conditions and the command that finds
// the first entry meeting them. It is made once per run and only ever hidden,
// so the next search, and Next and Previous Entry, find the last query in it.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace search {

class SearchWindow : public QDialog {
    Q_OBJECT
public:
    explicit SearchWindow(QWidget* parent = nullptr);

    QString field1() const;
    QString operator1() const;
    QString text1() const; // find1
    QString joiner() const;
    QString field2() const;
    QString operator2() const;
    QString text2() const; // find2

signals:
    // The OK button or the menu item OK.
    void findFirstRequested();

private:
    QComboBox* m_field1;
    QComboBox* m_operator1;
    QComboBox* m_joiner;
    QComboBox* m_field2;
    QComboBox* m_operator2;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
};

} // namespace search
