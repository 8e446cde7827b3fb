// Renders the VU meter of each scene to PNG files, for looking at the drawing.
// Usage: mireo-vu-render <output-dir> [needle] [mode] [on]
#include "cardui/VuView.h"

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Reads an optional output directory, needle value, mode and on flag from the command line, then
// paints a VuView for each of three energy scenes at 1x and 2x into transparent ARGB images and
// saves each as a PNG, printing its path. The view is always laid out at 388 by 238 and enlarged
// by a transform, so 2x images are 776 by 476. The first write failure ends the run with exit code
// 1.
int main(int argc, char** argv)
{
    // JUCE's GUI subsystem must be initialised before components or graphics contexts are created.
    juce::ScopedJuceInitialiser_GUI juceInit;

    const juce::File dir = juce::File::getCurrentWorkingDirectory().getChildFile(argc > 1 ? argv[1] : ".");
    const float needle = argc > 2 ? juce::String(argv[2]).getFloatValue() : 0.70796f;
    const int mode = argc > 3 ? juce::String(argv[3]).getIntValue() : 1;
    // A non-numeric string parses as 0, so it turns the meter off.
    const bool on = argc > 4 ? juce::String(argv[4]).getIntValue() != 0 : true;
    dir.createDirectory();

    const std::pair<const char*, cardui::Energy> scenes[] = {
        {"steel", cardui::Energy::steel}, {"night", cardui::Energy::night}, {"storm", cardui::Energy::storm}};

    for (const auto& [name, energy] : scenes)
        for (int scale : {1, 2})
        {
            cardui::VuView view;
            view.energy = energy;
            view.getNeedle = [needle] { return needle; };
            view.getMode = [mode] { return mode; };
            view.getOn = [on] { return on; };
            view.setSize(388, 238);

            juce::Image image(juce::Image::ARGB, 388 * scale, 238 * scale, true);
            {
                // The inner scope destroys the Graphics context before the image is encoded.
                juce::Graphics g(image);
                g.addTransform(juce::AffineTransform::scale((float) scale));
                view.paint(g);
            }

            const auto file = dir.getChildFile(juce::String("vu-") + name + "@" + juce::String(scale) + "x.png");
            // FileOutputStream appends to an existing file, so any old image is removed first.
            file.deleteFile();
            juce::FileOutputStream out(file);
            juce::PNGImageFormat png;
            if (!out.openedOk() || !png.writeImageToStream(image, out))
            {
                std::cerr << "mireo-vu-render: cannot write " << file.getFullPathName() << "\n";
                return 1;
            }
            std::cout << file.getFullPathName() << "\n";
        }
    return 0;
}
