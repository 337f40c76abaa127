/*
 * Formats the cells of the current-values page. CurrentValueText turns one float into the page's
 * fixed or exponent text by working on its ten decimal digits, and CurrentValueJson gives the same
 * value's JSON form. CurrentValuesRow builds a meter's fourteen cells from the read time and the
 * value texts.
 */
#include "core/value_text.h"

#include <QCoreApplication>

#include "core/device_time.h"

#include <charconv>
#include <QLocale>
#include <cmath>
#include <cstdint>

QString CurrentValueText(float value)
{
    // -0 compares equal to 0, so it is caught here too.
    if (value == 0.0f || std::isnan(value))
        return QStringLiteral(" ");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("∞") : QStringLiteral("-∞");

    // Ten significant digits, correctly rounded and locale-free: "-d.ddddddddde+XX".
    char text[32];
    // Precision 9 gives one digit before the point and nine after, ten significant in all;
    // widening to double changes nothing, and 32 bytes hold the longest result.
    const auto result = std::to_chars(text, text + sizeof text, double(value), std::chars_format::scientific, 9);
    const bool negative = text[0] == '-';
    const char *mantissa = text + (negative ? 1 : 0);
    int digits[10];
    // The mantissa's '.' sits at mantissa[1], so digits after the first are read one place further
    // on.
    digits[0] = mantissa[0] - '0';
    for (int k = 1; k < 10; ++k)
        digits[k] = mantissa[k + 1] - '0';
    // The offset of 12 covers one digit, the point, nine digits and 'e'.
    const char *exponentText = mantissa + 12;   // after "d.ddddddddde"
    if (*exponentText == '+')
        ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, result.ptr, exponent);

    // An exponent of 10 or more means a size of at least 1e10; the largest float's exponent is 38,
    // so the padded exponent always has two digits.
    if (exponent >= 10) {
        // More than ten integer digits: exponent notation.
        int last = 9;
        // Trailing zeros are dropped, so 1e11 writes as "1E+11".
        while (last > 0 && digits[last] == 0)
            --last;
        QString out = negative ? QStringLiteral("-") : QString();
        out += QChar(u'0' + digits[0]);
        if (last > 0) {
            out += QLatin1Char('.');
            for (int k = 1; k <= last; ++k)
                out += QChar(u'0' + digits[k]);
        }
        out += QStringLiteral("E+") + QString::number(exponent).rightJustified(2, QLatin1Char('0'));
        return out;
    }

    // The value is 0.d0 d1 ... d9 x 10^(exponent + 1); the hundredths are its first
    // exponent + 3 digits, rounded on the next one.
    const int keep = exponent + 3;
    int64_t hundredths = 0;
    for (int k = 0; k < keep; ++k)
        hundredths = hundredths * 10 + (k < 10 ? digits[k] : 0);
    if (keep >= 0 && keep < 10 && digits[keep] >= 5)
        ++hundredths;
    // -0.001 rounds to 0 hundredths, so no sign is shown.
    QString out = (negative && hundredths != 0) ? QStringLiteral("-") : QString();
    out += QString::number(hundredths / 100) + QLatin1Char('.')
         + QString::number(hundredths % 100).rightJustified(2, QLatin1Char('0'));
    return out;
}

QByteArray CurrentValueJson(float value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("null");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("\"Infinity\"") : QByteArrayLiteral("\"-Infinity\"");
    if (value == 0.0f)
        return std::signbit(value) ? QByteArrayLiteral("-0.0") : QByteArrayLiteral("0");
    // The float is widened first, so the text is the double's shortest form: 0.1f writes as
    // 0.10000000149011612, which reads back to the same float.
    return QByteArray::number(double(value), 'g', QLocale::FloatingPointShortest);
}

std::array<QString, CurrentValuesColumns> CurrentValuesRow(int index, bool valid,
                                                           const std::array<float, CurrentValuesPerMeter> &values,
                                                           const QDateTime &readAt)
{
    std::array<QString, CurrentValuesColumns> row;
    row[0] = QString::number(index + 1);
    // For an invalid block the other thirteen cells stay empty strings.
    if (!valid)
        return row;
    row[1] = readAt.isValid() ? FormatWallClock(readAt) : QCoreApplication::translate("DeviceTime", "ne data");
    // The values fill cells 2 to 13 in register order.
    for (int k = 0; k < CurrentValuesPerMeter; ++k)
        row[size_t(k) + 2] = CurrentValueText(values[size_t(k)]);
    return row;
}
