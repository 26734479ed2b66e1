#pragma once

// Members of the operations form: window text capture and language switching.
class CompWinLang {
public:
    CompWinLang() = default;
    virtual ~CompWinLang() = default;
};
