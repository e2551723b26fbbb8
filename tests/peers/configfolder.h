#pragma once

#include "peers/testutil.h"

#include <dirent.h>

#include <string>
#include <vector>

// A private settings folder for one test: the user's file and a machine-wide one.
struct ConfigFolder
{
    ConfigFolder()
        : dir(testutil::MakeTempDir("config")),
          user(dir + "/home/tovin/tovin.conf"),
          machine(dir + "/etc/tovin/tovin.conf")
    {
    }
    ~ConfigFolder() { testutil::RemoveTree(dir); }

    // Every byte of every file under the folder.
    std::string AllFiles() const { return Collect(dir); }

    static std::string Collect(const std::string& path)
    {
        std::string all;
        DIR* d = opendir(path.c_str());
        if (!d)
            return testutil::ReadFile(path);
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                all += Collect(path + "/" + name);
        }
        closedir(d);
        return all;
    }

    std::string dir, user, machine;
};
