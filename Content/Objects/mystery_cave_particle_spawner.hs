<?xml version="1.0" encoding="UTF-8"?>
<InteractiveObject>
  <Shapes>
    <Shape>
      <Point pos="-0.5 -0.5"/>
      <Point pos="0.5 -0.5"/>
      <Point pos="0.5 0.5"/>
      <Point pos="-0.5 0.5"/>
    </Shape>
  </Shapes>
  <DefaultProperties>
    <Property name="Type" value="mysterycave"/>
    <Property name="ParticleSpawner" value="1"/>
    <Property name="FluidsCollide" value="0"/>
  </DefaultProperties>
</InteractiveObject>
