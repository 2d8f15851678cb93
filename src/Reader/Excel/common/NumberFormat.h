#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace reader {
namespace excel_common {

// What a number's text depends on besides its format code.
struct NumberLocale {
    wchar_t decimalPoint = L'.';
    std::wstring thousandsSeparator = L",";
    std::string grouping = "\3";
    std::wstring monthsFull[12];
    std::wstring monthsAbbr[12];
    std::wstring daysFull[7];
    std::wstring daysAbbr[7];
    std::wstring am = L"AM";
    std::wstring pm = L"PM";
    // The short date of the built-in date formats, as a format code.
    std::wstring shortDate = L"m/d/yyyy";

    // English names, "," grouping and "." decimals.
    static NumberLocale english();
    // The environment's locale, read once; English under "C" or "POSIX".
    static const NumberLocale& current();
    // Replaces what current() answers (null restores the environment's).
    static void setCurrent(const NumberLocale* locale);
};

// The 1900 date system, 1900 counted as a leap year as the format defines:
// serial 1 is 1900-01-01, 60 is 1900-02-29, 61 is 1900-03-01. With date1904
// serial 0 is 1904-01-01. False when the serial has no date.
bool SerialToTm(double serial, bool date1904, std::tm& out, double* fractionOfSecond = nullptr);

// No colour asked for.
const unsigned kNoColor = 0xFFFFFFFFu;

class IBiffFmtDataResolver {
public:
    virtual ~IBiffFmtDataResolver() {}
    virtual std::wstring Resolve(double value) = 0;
    // The text, and where a fill ("* ") repeats its character to the cell's
    // width (npos: nowhere).
    virtual std::wstring ResolveFilled(double value, std::size_t& fillAt) {
        fillAt = std::wstring::npos;
        return Resolve(value);
    }
    // The colour the format gives the value (0xRRGGBB), or kNoColor.
    virtual unsigned ColorFor(double) const { return kNoColor; }
    // Dates count from 1904-01-01 (only date formats care).
    virtual void SetDate1904(bool) {}
};

// General: ten significant digits, scientific form for very large and very
// small magnitudes.
class GeneralFmtResolver : public IBiffFmtDataResolver {
public:
    explicit GeneralFmtResolver(const std::wstring& zeroText = L"0") : m_zeroText(zeroText) {}
    std::wstring Resolve(double value) override;
    static std::wstring Format(double value);

private:
    std::wstring m_zeroText;
};

class FormatCode;

// Interprets a format code as the format defines it: up to four sections,
// conditions, colours, literals, digit placeholders, grouping, scaling,
// percent, exponents, fractions, dates, times and elapsed time.
class DynamicResolver : public IBiffFmtDataResolver {
public:
    // Characters of a code read: the longest code the application writes.
    static constexpr std::size_t kMaxCodeLength = 255;

    explicit DynamicResolver(const std::wstring& code);
    ~DynamicResolver() override;
    std::wstring Resolve(double value) override;
    std::wstring ResolveFilled(double value, std::size_t& fillAt) override;
    // Text cells under this format ("@" sections).
    std::wstring ResolveText(const std::wstring& text) const;
    unsigned ColorFor(double value) const override;
    bool IsDate() const;
    // Placeholders and literals compiled: the work each value costs.
    std::size_t TokenCount() const;
    void SetDate1904(bool on) override { m_date1904 = on; }
    const std::wstring& code() const { return m_code; }

    std::wstring DoubleToFormattedString(const std::wstring& code, double value);

private:
    std::wstring m_code;
    std::unique_ptr<FormatCode> m_compiled;
    bool m_date1904 = false;
};

// The locale's short date (built-in format 14), and with the time (22).
class DateMDYYResolver : public IBiffFmtDataResolver {
public:
    DateMDYYResolver();
    ~DateMDYYResolver() override;
    std::wstring Resolve(double value) override;
    void SetDate1904(bool on) override { m_date1904 = on; }

protected:
    explicit DateMDYYResolver(bool withTime);

private:
    bool m_withTime;
    bool m_date1904 = false;
    std::wstring m_code;  // the code last compiled, from the locale
    std::unique_ptr<FormatCode> m_compiled;
};

class DateMDYYHMMResolver : public DateMDYYResolver {
public:
    DateMDYYHMMResolver() : DateMDYYResolver(true) {}
};

// A format as the readers keep it: code, id, framing texts and resolver.
template <class Id>
class NumberFormat {
public:
    NumberFormat(Id id, const std::wstring& code, std::unique_ptr<IBiffFmtDataResolver> resolver,
                 const std::wstring& prefix = std::wstring(), const std::wstring& suffix = std::wstring())
        : m_id(id), m_code(code), m_prefix(prefix), m_suffix(suffix), m_resolver(std::move(resolver)) {}

    Id GetId() const { return m_id; }
    const std::wstring& GetCode() const { return m_code; }
    std::wstring ValueToString(double value) const { return m_prefix + m_resolver->Resolve(value) + m_suffix; }
    // The text and where its fill is (npos: none).
    std::wstring ValueToString(double value, std::size_t& fillAt) const {
        const std::wstring text = m_resolver->ResolveFilled(value, fillAt);
        if (fillAt != std::wstring::npos) fillAt += m_prefix.size();
        return m_prefix + text + m_suffix;
    }
    unsigned ColorFor(double value) const { return m_resolver->ColorFor(value); }
    IBiffFmtDataResolver* resolver() const { return m_resolver.get(); }

private:
    Id m_id;
    std::wstring m_code;
    std::wstring m_prefix;
    std::wstring m_suffix;
    std::unique_ptr<IBiffFmtDataResolver> m_resolver;
};

struct BuiltInFormat {
    unsigned int id;
    const wchar_t* code;
};

// The built-in formats, in the order the readers add them.
const std::vector<BuiltInFormat>& BuiltInFormats();
// The resolver of a built-in format.
std::unique_ptr<IBiffFmtDataResolver> MakeBuiltInResolver(unsigned int id, const std::wstring& code);

}  // namespace excel_common
}  // namespace reader
