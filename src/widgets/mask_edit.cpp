#include "widgets/mask_edit.h"

#include "core/ip_address.h"

#include <QValidator>

namespace {

class OctetValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        if (IsOctetText(input))
            return input.isEmpty() ? Intermediate : Acceptable;
        // A dotted address on its way to the fields after this one.
        if (input.contains(u'.') || input.contains(u','))
            return SplitIpText(input) ? Intermediate : Invalid;
        return Invalid;
    }
};

} // namespace

TMaskEdit::TMaskEdit(int digits, QWidget *parent) : QLineEdit(parent)
{
    // '0' admits a digit but does not require one; blanks stand for the places left empty.
    setInputMask(QString(qMax(1, digits), u'0') + QStringLiteral("; "));
}

QString TMaskEdit::Text() const
{
    QString text = displayText();
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    return text.mid(first, last - first);
}

void TMaskEdit::SetText(const QString &text)
{
    // As the mask did: at most three places, whatever the program puts there.
    setText(octetMode_ ? text.left(3) : text);
    accepted_ = Text();
}

void TMaskEdit::SetOctetMode()
{
    octetMode_ = true;
    setInputMask(QString());
    // Room for a pasted address; the validator keeps a single octet to three digits.
    setMaxLength(31);
    setValidator(new OctetValidator(this));
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (IsOctetText(text)) {
            accepted_ = text;
            return;
        }
        const std::optional<QStringList> parts = SplitIpText(text);
        // Whatever happens, this field shows an octet again.
        setText(parts ? parts->first() : accepted_);
        accepted_ = Text();
        if (parts)
            emit SpreadRequested(*parts);
    });
}
