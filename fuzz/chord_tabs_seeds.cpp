// Tab files as the library writes them, and a hand-edited one with the reader's corners.
#include "FuzzKit.h"
#include "JoystickFuzzKit.h"

#include "joystick/ChordMapsLib.h"

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    kvfuzz::JoystickFolder();
    Zuruvove::ChordMapsLib library;
    Zuruvove::ChordMap tab;
    tab.setDislayName("Rock");
    tab[1] = Kord(4, 0, -1, 1, 0, 0);
    tab[3] = Kord(9, 36, -1, 2, 0, 0);
    tab[5] = Kord(7, 0, 11, 3, 0, 0);
    library.add(tab);
    tab.setDislayName("Jazz");
    tab[2] = Kord(2, 36, -1, -2, 0, 0);
    library.add(tab);
    seeds.Add("library", library.text());
    seeds.Add("edited",
        "before the first header\r\n[  Edited  ]\nxx---\tAm\nXX---\tC7 @3\nx\tshort\n]stray[\nx----\tF\n"
        "[Next]\r\r-x-x-\t  G/B  \n");
}
