/*
 * Turns each reason for not opening a file into its Czech message, and sorts out the reasons that
 * concern the file itself.
 */
#include "player/Refusals.h"

namespace player {

QString refusalText(Refusal why) {
    // With no default label here, a compiler that warns of unhandled enumerators can point out a
    // Refusal added without a text.
    switch (why) {
        case Refusal::Ending:
            return QStringLiteral("Přehrávač končí.");
        case Refusal::Busy:
            return QStringLiteral("Přehrávač čeká na odpověď v dialogu, soubor se neotevřel.");
        case Refusal::NotLocal:
            return QStringLiteral("Otevřít lze jen místní soubory (adresy file://).");
        case Refusal::TooLong:
            return QStringLiteral("Adresa je delší než cesta kteréhokoli souboru.");
        case Refusal::NotMp3:
            return QStringLiteral("Tento soubor není ve formátu MP3!");
        case Refusal::Missing:
            return QStringLiteral("Tento soubor neexistuje.");
        case Refusal::NotRegular:
            return QStringLiteral("Toto není obyčejný soubor.");
        case Refusal::Unreadable:
            return QStringLiteral("Tento soubor nelze přečíst.");
    }
    // Reached only by a value outside the enumerators; the caller then gets an empty text.
    return {};
}

bool refusalOfFile(Refusal why) {
    // A reason not listed gives false, as Busy does, so a new one about the file has to be added
    // here.
    return why == Refusal::NotMp3 || why == Refusal::Missing || why == Refusal::NotRegular ||
           why == Refusal::Unreadable;
}

}  // namespace player
