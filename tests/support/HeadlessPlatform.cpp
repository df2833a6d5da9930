/*
 * The public constructors delegate to the private one, which fills services_ and then installs it
 * through scope_, the member built last and destroyed first.
 */
#include "tests/support/HeadlessPlatform.h"

HeadlessPlatform::HeadlessPlatform() : HeadlessPlatform(&system_, &text_) {}

HeadlessPlatform::HeadlessPlatform(platform::ISystemApi& system)
    : HeadlessPlatform(&system, &text_) {}

HeadlessPlatform::HeadlessPlatform(platform::ITextEngine& text)
    : HeadlessPlatform(&system_, &text) {}

HeadlessPlatform::HeadlessPlatform(platform::ISystemApi* system, platform::ITextEngine* text)
    : services_{&backend_, system, text}, scope_(services_) {}
