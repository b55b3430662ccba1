/*
 * Hands the command line to applicationMain with a factory for TambrelAppDelegate and a runner
 * that copies the window request into shell options.
 */
#include "app/ApplicationMain.h"
#include "app/TambrelAppDelegate.h"
#include "platform/shell/Shell.h"

int main(int argc, char** argv)
{
    auto runWindow = [](const WindowRequest& request, std::shared_ptr<ui::ApplicationDelegate> delegate) {
        shell::ShellOptions options;
        options.scale = request.scale;
        for (auto& [key, point] : request.keyTouches)
            options.keyTouches.push_back({key, point});
        return shell::Shell::run(std::move(options), std::move(delegate));
    };
    return applicationMain(
        argc, argv, [] { return std::make_shared<TambrelAppDelegate>(); }, runWindow);
}
