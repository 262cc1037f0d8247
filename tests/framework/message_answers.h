// Answers the system's message boxes in order and keeps what they said.
#pragma once

#include "tests/support/modal.h"

#include "platform/vcl/dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

namespace km::test {

class MessageAnswers
{
public:
    // The answers (IDOK, IDYES, ...) in order; once they run out, every box is answered IDOK.
    explicit MessageAnswers(std::deque<int> odpowiedzi = {})
        : m_odpowiedzi(std::move(odpowiedzi)),
          m_responder(QStringLiteral("MessageBox"), [this](vcl::modal::Window &okno) {
              Texts << okno.Text;
              auto *box = qobject_cast<TMessageForm *>(okno.Form);
              Icons.push_back(box ? box->IconStyle() : 0);
              int wynik = 1;
              if (!m_odpowiedzi.empty()) {
                  wynik = m_odpowiedzi.front();
                  m_odpowiedzi.pop_front();
              }
              okno.Close(wynik);
          })
    {}

    void Answer(int odpowiedz) { m_odpowiedzi.push_back(odpowiedz); }

    QStringList Texts;
    // The icon kind of each box (MB_ICONWARNING, ...; 0 none).
    std::vector<unsigned> Icons;

private:
    std::deque<int> m_odpowiedzi;
    ModalResponder m_responder;
};

} // namespace km::test
