#include "ui/error_box_text.h"

namespace pakto {

std::string WithFullStop(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.')) {
        return text + ".";
    }
    return text;
}

std::string ErrorBoxText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return WithFullStop(caught.what());
    } catch (...) {
        return kUnknownError;
    }
}

}  // namespace pakto
