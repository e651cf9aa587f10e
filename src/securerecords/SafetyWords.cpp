/*
 * Two public keys are hashed together under a fixed label, and the first four bytes of the digest
 * each pick a word from a fixed list. Both sides get the same words only if they use the same keys
 * in the same order, the same label and the same list.
 */
#include "securerecords/SafetyWords.h"

#include "platform/Crypto.h"
#include "securerecords/VaultFormat.h"

namespace {

// 256 distinct words, easy to tell apart when read aloud; every byte value
// picks one, so their order is part of the format.
const char* const safetyWordText =
    "acorn actor adobe agent alarm album alley amber angle ankle apple apron arrow aspen atlas attic "
    "autumn bacon badge bagel baker bamboo banjo barley barrel basil basket beach beacon beaver berry "
    "bicycle birch blanket blossom border bottle boulder branch bread breeze brick bridge bronze brook "
    "broom bubble bucket bugle butter button cabin cactus camel camera candle canoe canvas canyon carpet "
    "carrot castle cedar cello chalk cherry chess circus citrus clover cobalt coconut comet copper coral "
    "cotton cougar crayon crystal curtain cushion daisy dancer delta denim desert diamond dinner dolphin "
    "domino donkey dragon drum eagle easel echo eclipse elbow ember engine falcon feather fennel ferry "
    "fiddle figure flute forest fossil fox garden garlic garnet geyser ginger glacier glove goblet goose "
    "granite grape gravel guitar hammer harbor harp hazel helmet heron honey hornet igloo indigo iris "
    "island ivory jacket jaguar jelly jigsaw jungle kayak kernel kettle kitten koala ladder lagoon "
    "lantern lemon lentil leopard lilac linen lizard locket lotus magnet mango maple marble meadow melon "
    "meteor mirror mitten mosaic muffin napkin nectar needle nickel noodle nutmeg oasis ocean olive onion "
    "orange orbit orchid otter oyster paddle palace panda parrot peach peanut pebble pepper piano pickle "
    "pigeon pillow pine planet plum pocket pony poppy potato puzzle quartz quill rabbit radish raven "
    "ribbon river robin rocket saddle salmon sandal scarf shadow shell silver sketch sparrow spider "
    "spruce stable statue summit sunset swan table tango teapot thunder tiger timber tomato topaz trumpet "
    "tulip tunnel turtle valley velvet violin walnut walrus wagon whale willow window winter wizard "
    "wombat yacht yogurt zebra zephyr";

} // namespace

namespace SafetyWords {

const QStringList& list()
{
    // Split once, on the first call, and shared afterwards. Each piece of the text but the last
    // ends in a space; without it two words would join and every later word would move to another
    // byte value.
    static const QStringList words = QString::fromLatin1(safetyWordText).split(QLatin1Char(' '));
    return words;
}

QStringList words(const QByteArray& agree, const QByteArray& sign)
{
    const QByteArray label(VaultFormat::safetyLabel.data(), VaultFormat::safetyLabel.size());
    // Nothing separates the two keys, so their fixed length of 32 bytes is what keeps the border
    // between them clear.
    const QByteArray digest = Crypto::sha256(label + agree + sign);
    QStringList out;
    for (int i = 0; i < 4 && i < digest.size(); ++i)
        out.append(list().at(uchar(digest[i])));
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed: 200
    // would turn into -56. Byte 0 picks "acorn" and byte 2 "adobe"; equal bytes give the same word
    // twice.
    return out;
}

} // namespace SafetyWords
